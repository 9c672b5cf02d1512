// German texts of the program, looked up by id. Every text the user sees comes from here;
// windows hold ids and the caption loader puts these texts in.
#include "core/StringTable.h"

#include <algorithm>
#include <iterator>

namespace kelvra {
namespace {
// One row of the table. `text` points to a string literal, which lives for the whole run, so
// copying from it is valid at any time.
struct Entry { int id; const char* text; };
// Kept in ascending id order, with gaps. ResFormat fills the placeholders %1 to %9 in these texts.
// An id that has no row here makes ResText return "", even if txt gives that id a name. A new text
// must go at the place its number dictates, or the static_assert below stops the build.
constexpr Entry kEntries[] = {
    {1000, "&Datei"},
    {1001, "&Neu"},
    {1002, "Ö&ffnen..."},
    {1003, "S&chließen"},
    {1004, "&Speichern"},
    {1005, "Speichern &unter..."},
    {1006, "Seite einr&ichten..."},
    {1007, "Seiten&ansicht"},
    {1008, "&Drucken..."},
    {1009, "&Beenden"},
    {1010, "&Ansicht"},
    {1011, "&Symbolleiste"},
    {1012, "&Fenster"},
    {1013, "&Kaskade"},
    {1014, "&Horizontal teilen"},
    {1015, "&Vertikal teilen"},
    {1016, "&Hilfe"},
    {1018, "&Online Hilfe"},
    {1019, "&Info"},
    {1020, "Neu"},
    {1021, "Öffnen"},
    {1022, "Speichern"},
    {1023, "Drucken"},
    {1024, "Info"},
    {1025, "&System Info..."},
    {1026, "OK"},
    {1028, "Version"},
    {1031, "&Import"},
    {1033, "Fehler"},
    {1036, "Fehler beim Importieren!"},
    {1037, "Nr."},
    {1038, "Datum"},
    {1039, "Zeit"},
    {1040, "Zit."},
    {1041, "AR/BW/Cal"},
    {1042, "Verd."},
    {1043, "Wert 1"},
    {1044, "Einheit 1"},
    {1045, "Status 1"},
    {1046, "Wert 2"},
    {1047, "Einheit 2"},
    {1048, "Status 2"},
    {1049, "Datum:"},
    {1050, "Zeit:"},
    {1051, "Fehler beim Schreiben der Tabelle!"},
    {1052, "&Export (.xls)"},
    {1054, "Information"},
    {1055, "Keine Datensätze importiert!"},
    {1058, "Fehler beim Exportieren!"},
    {1059, "Microsoft Office Excel-Arbeitsmappe"},
    {1060, "Kein Quantilux, Quantilux Turb oder Nebo 210 erkannt!"},
    {1061, "erkannt!"},
    {1062, "offline"},
    {1063, "Messgerät:"},
    {1064, "Seriennummer:"},
    {1065, "Wert"},
    {1066, "Einheit"},
    {1067, "Status"},
    {1068, "Datensätze"},
    {1069, "Abbrechen"},
    {1070, "Bitte warten..."},
    {1071, "Suche Messgerät..."},
    {1072, "&Programme"},
    {1073, "&Benutzerdefinierte Programme"},
    {1074, "Neues Programm"},
    {1075, "Programm"},
    {1076, "Programm Nr.:"},
    {1077, "Modell:"},
    {1078, "Küvette [mm]:"},
    {1079, "Wellenlänge [nm]:"},
    {1080, "MBA:"},
    {1081, "MBE:"},
    {1082, "A0:"},
    {1083, "Steigung:"},
    {1084, "Auflösung:"},
    {1085, "Zitierform:"},
    {1086, "Einheit:"},
    {1088, "Speichern des Programms fehlgeschlagen!"},
    {1092, "Messgerät"},
    {1094, "Löschen"},
    {1095, "Frage"},
    {1096, "Das gewählte Programm wirklich löschen?"},
    {1097, "Löschen des Programms fehlgeschlagen!"},
    {1098, "Alle löschen"},
    {1099, "Wirklich alle Programme löschen?"},
    {1100, "Löschen aller Programme fehlgeschlagen!"},
    {1102, "Benutzerdefinierte Programme"},
    {1103, "Lesen der Programme fehlgeschlagen!"},
    {1104, "Speichern i. Gerät"},
    {1105, "Vorhandenes Programm ändern?"},
    {1106, "Ändern des Programms fehlgeschlagen!"},
    {1107, "Login"},
    {1108, "Messgerät suchen"},
    {1109, "offline arbeiten"},
    {1110, "&Login"},
    {1111, "Speichern in Datei"},
    {1112, "Speichern unter"},
    {1113, "CSV (Trennzeichen-getrennt)"},
    {1114, "Bitte eine Nummer zwischen 900 und 999 eingeben!"},
    {1115, "Warnung"},
    {1117, "Kalibration >>"},
    {1119, "Wertepaare"},
    {1120, "Kalibriergerade"},
    {1121, "Berechnen"},
    {1122, "Ergebnis"},
    {1123, "A0"},
    {1124, "A1"},
    {1125, "YQ"},
    {1126, "XQ"},
    {1127, "N"},
    {1128, "SX0"},
    {1129, "VX0"},
    {1130, "XN"},
    {1131, "XB"},
    {1132, "Achsenabschnitt (Nullpunkt)"},
    {1133, "Steigung"},
    {1134, "Mittelwert"},
    {1135, "Anzahl Kalibrierpunkte"},
    {1136, "Verf. Std. Abw."},
    {1137, "Verf. Var. Koeff."},
    {1138, "Nachweisgrenze"},
    {1139, "Bestimmungsgrenze"},
    {1141, "Übernehmen"},
    {1142, "Abs"},
    {1143, "Bitte mindestens 3 Wertepaare eingeben!"},
    {1144, "Fehler bei der Berechnung!"},
    {1145, "Fehler beim Erstellen der Kalibrierkurve!"},
    {1146, "Programm bereits vorhanden!"},
    {1147, "Datensätze importieren"},
    {1148, "als .xls exportieren"},
    {1149, "Daten werden geladen..."},
    {1150, "Aktualisieren der Programme fehlgeschlagen!"},
    {1151, "Fehler bei der Messgeräterkennung!"},
    {1152, "Fehler beim Lesen der Programmliste!"},
    {1153, "Ja"},
    {1154, "Nein"},
    {1155, "Rücksetzen"},
    {1156, "Alle Programmplätze belegt!"},
    {1157, "Bitte zuerst ein Programm löschen!"},
    {1158, "Systemfehler"},
    {1159, "Die eingegebenen Daten sind unvollständig!"},
    {1160, "Programm erfolgreich gespeichert!"},
    {1161, "Ändern"},
    {1162, "Programm ändern"},
    {1164, "Fehler beim Lesen des Verzeichnisses!"},
    {1165, "Kopieren --->"},
    {1166, "<--- Kopieren"},
    {1167, "<--- Alles kopieren"},
    {1168, "Alles kopieren --->"},
    {1169, "Kopieren der Programme abgebrochen!"},
    {1170, "Die Programme wurden nicht vollständig kopiert!"},
    {1171, "Verzeichnis wählen"},
    {1172, "Arbeitsverzeichnis wechseln"},
    {1173, "Arbeitsverzeichnis:"},
    {1174, "Neues Verzeichnis erstellen in:"},
    {1175, "Verzeichnis erstellen"},
    {1176, "Benutzer:"},
    {1177, "Fehler beim Speichern!"},
    {1178, "Daten wurden geändert!"},
    {1179, "Möchten Sie die Daten speichern?"},
    {1180, "Fehler beim Lesen von Datei!"},
    {1181, "Ungültiges CSV-Format!"},
    {1182, "Schnittstelle"},
    {1183, "Baudrate"},
    {1184, "Seriennummer"},
    {1185, "Benutzer"},
    {1186, "Gewähltes Programm ändern"},
    {1187, "Neues Programm hinzufügen"},
    {1188, "Gewähltes Programm löschen"},
    {1189, "Alle Programme im Messgerät löschen"},
    {1190, "Alle Programme im Verzeichnis löschen"},
    {1191, "Gewähltes Programm in Verzeichnis kopieren"},
    {1192, "Gewähltes Programm im Gerät speichern"},
    {1193, "Alle Programme in Verzeichnis kopieren"},
    {1194, "Alle Programme im Messgerät speichern"},
    {1195, "Modell (5 Zeichen)"},
    {1196, "Zitierform (9 Zeichen)"},
    {1197, "Einheit (7 Zeichen)"},
    {1198, "Messbereichsbeginn"},
    {1199, "Messbereichsende"},
    {1200, "Programmnummer (900 - 999)"},
    {1201, "Die Softwareversion des Messgeräts ist zu niedrig!"},
    {1202, "Bitte die Firmware aktualisieren!"},
    {1203, "Bitte das Messgerät über die LinkCradle anschließen!"},
    {1204, "Datenaus&tausch"},
    {1205, "Import"},
    {1206, "&Benutzer ändern"},
    {1207, "&Messgerät suchen"},
    {1208, "Benutzer ändern"},
    {1209, "Fehler beim Drucken!"},
    {1210, "Ausdruck auf Drucker:"},
    {1211, "Kein Drucker verfügbar!"},
    {1212, "Der Messbereich des Quantilux-Geräts (-0,2 E bis 2,0 E) wird überschritten!"},
    {1213, "Bitte MBA, MBE, A0 und Steigung überprüfen!"},
    {1214, "<< Einklappen"},
    {1215, "KelvraHlp_d.chm"},
    {1216, "&Kalibrierprotokolle"},
    {1217, "&pH"},
    {1218, "&Trübung"},
    {1219, "Kalibrierprotokoll - Trübung"},
    {1220, "Kalibrierprotokoll - pH"},
    {1221, "Fehler beim Lesen des Kalibrierprotokolls!"},
    {1222, "Intervall:"},
    {1223, "Tag(e)"},
    {1224, "Typ:"},
    {1225, "Steigung:"},
    {1226, "Asymmetrie:"},
    {1227, "Sensor:"},
    {1228, "Grundeinst."},
    {1229, "Speichern des Protokolls fehlgeschlagen!"},
    {1230, "Datei öffnen"},
    {1231, "Charge bearb."},
    {1232, "Set-Charge:"},
    {1233, "Ablaufdatum:"},
    {1234, "Hersteller:"},
    {1235, "Standard"},
    {1236, "Kommentar (z.B. Einzelcharge)"},
    {1237, "Status"},
    {1238, "Blindwert erforderlich:"},
    {1239, "Std.-Anpassung möglich:"},
    {1240, "Std.-Anpassung erforderlich:"},
    {1241, "AQS/Kal"},
    {1242, "Kal.-datum"},
    {1243, "Kal.-zeit"},
    {1244, "MirelcatHlp_d.chm"},
    {1245, "Kein Nebo 650 erkannt!"},
    // The program's own messages beyond the classic table: serial line, files, settings.
    {2000, "Die Verbindung zum Messgerät über die Schnittstelle %1 ist unterbrochen. Ist das Kabel gesteckt?"},
    {2001, "Ungültige Baudrate: %1"},
    {2002, "Die Antwort des Messgeräts enthält keinen Wert."},
    {2003, "Die Versionsnummer des Messgeräts ist ungültig: %1"},
    {2004, "Die Schnittstelle %1 ist nicht vorhanden."},
    {2005, "Die Verbindung über die Schnittstelle %1 ist unterbrochen. Ist das Messgerät angeschlossen?"},
    {2006, "Die Schnittstelle %1 ist nicht geöffnet."},
    {2007, "Die Schnittstelle %1 kann nicht benutzt werden: %2"},
    {2008, "Die Übertragung wird beendet..."},
    {2009, "%1 Datensätze empfangen"},
    {2010, "Das Gerät ist nicht vorhanden. Ist das Kabel oder der Adapter gesteckt?"},
    {2011, "Keine Berechtigung. Der Benutzer braucht Zugriff auf die Schnittstelle (unter Linux die Gruppe \"dialout\")."},
    {2012, "Sie wird bereits von einem anderen Programm benutzt."},
    {2013, "Das Gerät ist nicht mehr erreichbar."},
    {2014, "Die Schnittstelle unterstützt diese Einstellung nicht."},
    {2015, "Geprüfte Schnittstellen: %1 (%2)."},
    {2016, "Keine Schnittstelle konnte geöffnet werden."},
    {2017, "nicht vorhanden (das Gerät, das die Einstellungen nennen, fehlt)"},
    {2018, "keine Berechtigung: Der Benutzer gehört nicht zur Gruppe \"%1\", der die Schnittstelle gehört (unter Linux: sudo usermod -aG %1 BENUTZER, danach neu anmelden)"},
    {2019, "belegt: Ein anderes Programm benutzt die Schnittstelle"},
    {2020, "Ungültige Angabe (%1) in der Datei: \"%2\""},
    {2021, "Die Datei endet vor der Spaltenüberschrift."},
    {2022, "Die Kopfzeile der Datei ist unvollständig."},
    {2023, "Ungültiges Datum in der Datei: \"%1\""},
    {2024, "Ungültige Uhrzeit in der Datei: \"%1\""},
    {2025, "Die Datei endet ohne Zeilenende nach der Spaltenüberschrift."},
    {2026, "Die Datei ist leer: %1"},
    {2027, "Die Datei kann nicht geöffnet werden: %1"},
    {2028, "Fehler beim Lesen der Datei: %1"},
    {2029, "Die Datei kann nicht geschrieben werden: %1"},
    {2030, "Fehler beim Schreiben der Datei: %1"},
    {2031, "Die Datei kann nicht ersetzt werden: %1 (%2)"},
    {2032, "Die Datei wird schon geschrieben: %1"},
    {2033, "Die Datei kann nicht geschrieben werden: %1 (Verknüpfung im Kreis)"},
    {2034, "Die Datei ist nicht geöffnet: %1"},
    {2035, "Das Format .xls fasst höchstens %1 Datensätze; die Messdaten haben %2."},
    {2036, "Das Feld in Zeile %1, Spalte %2 (%3) hat mehr als 255 Zeichen und wird nicht exportiert; die Zelle bleibt leer."},
    {2038, "keine Berechtigung: Nur der Besitzer des Geräts darf die Schnittstelle öffnen"},
    {2039, "nicht nutzbar: %1"},
    {2040, "Der Pfad enthält Zeichen, die in der Konfigurationsdatei nicht gespeichert werden können:\r\n%1"},
    {2041, "Der Anwendungsdaten-Ordner des Benutzers ist nicht bekannt."},
    {2042, "Das Verzeichnis ist nicht vorhanden:\r\n%1"},
    {2043, "%1\r\nDie Datei ist schreibgeschützt. Bitte einen anderen Namen wählen."},
    {2045, "Der Drucker meldet keine nutzbare Seitengröße."},
    {2046, "Der Drucker %1 nimmt den Auftrag nicht an."},
    {2050, "Diese Datei in den Papierkorb verschieben?"},
    {2051, "Diese %1 Dateien in den Papierkorb verschieben?"},
    {2052, "Folgende Dateien konnten nicht in den Papierkorb verschoben werden:"},
    {2061, "Die Hilfe wurde nicht gefunden:\r\n%1"},
    {2100, "Das Messgerät meldet mehr als 100 Programme."},
    {2101, "Division durch Null: Der Mittelwert der Konzentrationen ist 0."},
    {2102, "Die Berechnung ergibt keine gültige Zahl (Überlauf)."},
    {2103, "Programm %1 von %2 wird gelesen..."},
    {2104, "Das Programm %1 ist im Messgerät nicht vorhanden."},
    {2105, "%1 Programme gespeichert in %2"},
    {2106, "%1 Programme aus %2 in das Messgerät übertragen"},
    {2107, "Daten werden übertragen..."},
    {2108, "Die Übertragung wurde abgebrochen. Das Messgerät hat das Programm möglicherweise trotzdem gespeichert; die Programmliste wird vor der nächsten Änderung neu gelesen."},
    // Calibration protocols.
    {2200, "Das Messgerät %1 liefert kein Kalibrierprotokoll für %2."},
    {2201, "Die Protokolldatei endet vor Zeile %1."},
    {2202, "In Zeile %1 der Protokolldatei fehlen Felder."},
    {2203, "Kalibrierprotokoll gespeichert: %1"},
    // Why a calibration line cannot be computed.
    {2300, "Wertepaar %1: „%2“ ist keine Zahl."},
    {2301, "Alle Konzentrationen sind gleich; durch diese Wertepaare geht keine Gerade."},
    {2302, "Weniger als drei Wertepaare haben beide Werte."},
    {2303, "Die Steigung ist null: die Extinktion ändert sich nicht mit der Konzentration."},
    {2304, "Wertepaar %1 hat nur einen Wert; berechnet werden nur die vollständigen Wertepaare davor."},
    // Printouts.
    {2320, "Seite %1 von %2"},
    // The windows.
    {2340, "Der Import wurde abgebrochen."},
    {2341, "Bis zum Abbruch empfangene Datensätze: %1 (sie werden nicht übernommen)."},
    {2342, "Die Änderungen am Programm wurden nicht gespeichert. Möchten Sie sie verwerfen?"},
    // The meter line under disturbance.
    {2360, "Das Messgerät hat die Übertragung nicht zu Ende geführt; die empfangenen Daten werden nicht übernommen."},
    {2361, "Die Antwort des Messgeräts beginnt nicht wie vorgesehen (Störung auf der Leitung?); die empfangenen Daten werden nicht übernommen."},
    {2362, "Die Softwareversion des Messgeräts ist nicht lesbar (Störung auf der Leitung?)."},
    {2363, "Sie ist belegt: Ein anderes Programm benutzt sie."},
    {2364, "%1 Datensätze empfangen, %2, %3 Byte/s (Leitung: %4 Byte/s)"},
    {2365, "Die Übertragung wurde abgebrochen; es wurde keine Datei geschrieben."},
    // Files and folders that are written.
    {2380, "Auf dem Datenträger ist nicht genug Platz frei: %1"},
    {2381, "%1 ist ein Ordner, keine Datei."},
    {2382, "In %1 kann nicht geschrieben werden: es ist weder eine Datei noch ein Gerät."},
    {2383, "Aus %1 liest niemand; es wurde nichts geschrieben."},
    {2384, "In den Ordner kann nicht geschrieben werden: %1"},
    {2385, "Der Ordner %1 enthält andere Dateien als die einer Sicherung. Bitte einen leeren Ordner oder den Ordner einer früheren Sicherung angeben."},
    {2386, "Die Sicherung konnte die vorige in %1 nicht ersetzen (%2). Die vorige Sicherung ist unverändert."},
    // Outcomes of program changes told from the meter.
    {2400, "Ob das Messgerät das Programm trotzdem gespeichert hat, ist nicht bekannt: Seine Programme konnten danach nicht gelesen werden."},
    {2401, "Ob das Messgerät das Programm trotzdem gelöscht hat, ist nicht bekannt: Seine Programme konnten danach nicht gelesen werden."},
    {2402, "Die Programmliste des Messgeräts enthält einen Eintrag, der keine Programmnummer ist."},
    {2403, "%1 Programme: Ob das Messgerät sie gespeichert hat, ist nicht bekannt; seine Programme konnten danach nicht gelesen werden."},
};

// Lookups are a binary search: a table out of order would lose texts without a word, so an
// entry added in the wrong place does not compile.
constexpr bool StrictlyAscending()
{
    // Each id is compared with the one before it, starting at i = 1. Equal neighbours fail too, so
    // a duplicated id is rejected just like one out of order. For ids 1000, 1001, 1001 the check
    // fails at i = 2.
    for (size_t i = 1; i < std::size(kEntries); ++i)
        if (kEntries[i - 1].id >= kEntries[i].id) return false;
    // Reached only when every neighbouring pair rose strictly.
    return true;
}
// The check runs at compile time. A failure stops the build, which gives lower_bound in
// LoadResString the sorted range it requires.
static_assert(StrictlyAscending(), "the string table must be sorted by id, each id once");
}  // namespace

// On an unknown id, `text` keeps whatever the caller put in it. ResText depends on this to return
// "" for an unknown id.
bool LoadResString(int id, std::string& text)
{
    // The table is sorted by id; a binary search keeps lookups cheap for the caption loader.
    const Entry* first = std::begin(kEntries);
    const Entry* last = std::end(kEntries);
    // lower_bound finds the first row whose id is not below the requested one. The comparator
    // takes an Entry and an int, so no Entry has to be built for the search. Asking for 1017,
    // which falls in a gap, lands on 1018.
    const Entry* it = std::lower_bound(first, last, id, [](const Entry& e, int v) { return e.id < v; });
    // Both tests are needed. `it == last` catches an id above the largest in the table (2403).
    // `it->id != id` catches a gap such as 1017, or an id below 1000, which lands on the first
    // row.
    if (it == last || it->id != id) return false;
    // The literal is copied into the caller's string; no pointer into the table leaves this
    // function.
    text = it->text;
    return true;
}

std::string ResText(int id)
{
    // Starts empty because LoadResString leaves the string alone on failure. The result is "" for
    // an unknown id. Every row in the table has a non-empty text, so an empty result always means
    // the id was not found.
    std::string text;
    LoadResString(id, text);
    return text;
}

// Walks the pattern once, copying characters and replacing each placeholder with the argument at
// its position. The pattern comes from ResText, so an unknown id gives "" whatever the arguments
// are. Arguments left over after the last placeholder are ignored.
std::string ResFormat(int id, std::initializer_list<std::string> args)
{
    const std::string pattern = ResText(id);
    std::string out;
    // Reserves the pattern's length plus some room for the arguments. A longer result simply makes
    // the string grow.
    out.reserve(pattern.size() + 32);
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Only '%' followed by a digit from 1 to 9 is a placeholder. "%0", "%x" and a '%' as the
        // last character are copied as they stand. "%12" reads as %1 followed by a literal '2', so
        // no text can refer to a tenth argument.
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            // Turns the digit into a zero-based index into args: '1' gives 0 and '3' gives 2.
            const size_t n = static_cast<size_t>(pattern[i + 1] - '1');
            // A placeholder with no matching argument vanishes: ResFormat(2007, {"COM 3"}) gives
            // "Die Schnittstelle COM 3 kann nicht benutzt werden: " with nothing after the colon.
            // A placeholder used twice, like %1 in 2018, gets the same argument both times.
            // Arguments go in verbatim and are never scanned again, so a "%1" inside an argument
            // stays as it is.
            if (n < args.size()) out += *(args.begin() + n);
            // Steps over the digit so that it is not copied after the argument.
            ++i;
        } else {
            // Every other byte is copied unchanged, including each byte of a multi-byte character,
            // since none of them is '%'.
            out += c;
        }
    }
    // Example: ResFormat(2015, {"2", "COM 1, COM 2"}) returns "Geprüfte Schnittstellen: 2 (COM 1,
    // COM 2).", with %1 taking the first argument and %2 the second.
    return out;
}

// Puts a space between "COM" and the number, which differs from the Windows device name "COM3"
// that PortDevice builds. PortText(3) gives "COM 3" for any system, so it names the program's port
// number, not the device behind it.
std::string PortText(int portNumber) { return "COM " + std::to_string(portNumber); }

std::vector<int> ResIds()
{
    // Reads the ids straight from kEntries, so the result has one element per row. The
    // static_assert makes them ascending, with each id appearing once.
    std::vector<int> ids;
    for (const Entry& e : kEntries) ids.push_back(e.id);
    return ids;
}

}  // namespace kelvra
