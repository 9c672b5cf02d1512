/*
 * Builds a worksheet record by record. CreateFile opens the replacement file and puts the opening
 * record, each Write or Set method appends one record through Put, and CloseFile appends the
 * closing record and commits. Put gathers records in m_buffer and writes them in blocks of about
 * 64 KiB, so a write failure can show up in whichever call crosses that size. Every operation
 * reports through the class's result codes, and LastError holds the file's reason.
 */
#include "measure/CExcelFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>

#include "core/CodePage.h"
#include "core/Convert.h"

namespace kelvra {

namespace {

// 65536 bytes: the buffer is written once it reaches this size.
constexpr size_t kFlushAt = 1 << 16;

void Put16(std::string& r, uint16_t v)
{
    // Low byte first: 0x1234 becomes 0x34, 0x12.
    r += static_cast<char>(v & 0xFF);
    r += static_cast<char>(v >> 8);
}

void PutDouble(std::string& r, double v)
{
    static_assert(sizeof(double) == 8);
    unsigned char bytes[8];
    std::memcpy(bytes, &v, 8);
    // The file is little-endian whatever the machine.
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + 8);
    r.append(reinterpret_cast<const char*>(bytes), 8);
}

std::string Record(uint16_t number, const std::string& data)
{
    std::string r;
    r.reserve(4 + data.size());
    Put16(r, number);
    // The length field is 16 bits; the callers keep their data within 65535 bytes.
    Put16(r, static_cast<uint16_t>(data.size()));
    return r + data;
}

// A text with its count byte; false when it has more than 255 characters.
bool CountedText(const std::string& utf8, std::string& out)
{
    std::string bytes = Utf8ToCp1252(utf8);  // one byte per character; "?" for the rest
    // The limit applies to the converted bytes, since the count is a single byte.
    if (bytes.size() > 255) return false;
    // The data file keeps the bytes Windows-1252 leaves undefined; some spreadsheet readers
    // refuse a whole worksheet for one of them.
    for (char& c : bytes)
        if (c == '\x81' || c == '\x8D' || c == '\x8F' || c == '\x90' || c == '\x9D') c = '?';
    out += static_cast<char>(bytes.size());
    out += bytes;
    return true;
}

std::string TextOf(const CellValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return ShortestNumberText(std::get<double>(value));
}

}  // namespace

CExcelFile::CExcelFile() = default;

CExcelFile::~CExcelFile()
{
    // Closing here writes the end record and commits, so a file left open is still committed.
    if (IsOpen()) CloseFile();
}

bool CExcelFile::IsOpen() const { return m_file.IsOpen(); }

int16_t CExcelFile::CreateFile(const std::string& FileName)
{
    if (IsOpen()) return -1;
    m_lastError.clear();
    try {
        if (!m_file.Open(FileName, m_lastError)) return kWriteError;
        m_buffer.clear();
        m_buffer.reserve(kFlushAt + 512);
        // Put only buffers this short opening record into the just-emptied buffer, so it returns 0
        // here.
        return Put(std::string("\x09\x00\x04\x00\x02\x00\x0A\x00", 8));
    } catch (const std::exception& e) {
        // Abandon drops a half-made replacement when Open or the reserve threw.
        m_file.Abandon();
        m_lastError = e.what();
        return kWriteError;
    }
}

int16_t CExcelFile::Put(const std::string& record)
{
    if (!IsOpen()) return kNoFile;
    m_buffer += record;
    if (m_buffer.size() >= kFlushAt) {
        const bool written = m_file.Write(m_buffer);
        // The block is dropped whether or not it was written.
        m_buffer.clear();
        if (!written) {
            // The commit of a failed write says why (a full disk) and gives the replacement up.
            m_file.Commit(m_lastError);
            return kWriteError;
        }
    }
    return 0;
}

int16_t CExcelFile::CloseFile()
{
    if (!IsOpen()) return kNoFile;
    bool closed = Put(std::string("\x0A\x00\x00\x00", 4)) == 0;
    if (closed) {
        m_file.Write(m_buffer);  // a failed write is told by the commit
        closed = m_file.Commit(m_lastError);
    }
    m_file.Abandon();  // after a failure: the previous file stays, the temporary one goes
    m_buffer.clear();
    return closed ? 0 : kWriteError;
}

void CExcelFile::Discard()
{
    m_file.Abandon();
    m_buffer.clear();
}

int16_t CExcelFile::WriteValue(int16_t ValueType, uint8_t CellFontUsed, uint8_t Alignment, uint8_t HiddenLocked,
                               int32_t lrow, int32_t lcol, const CellValue& value)
{
    // An unknown type returns success before the open file is even checked.
    if (ValueType < 0 || ValueType > 2) return 0;
    if (!IsOpen()) return kNoFile;
    if (lrow < 1 || lrow > 65536 || lcol < 1 || lcol > 65536) return kOverflow;
    std::string data;
    // Rows and columns are stored 0-based in 16 bits: row 65536 is written as 65535.
    Put16(data, static_cast<uint16_t>(lrow - 1));
    Put16(data, static_cast<uint16_t>(lcol - 1));
    // The three attribute bytes go in the order hidden-locked, font, alignment, which is not the
    // order of the parameters.
    data += static_cast<char>(HiddenLocked);
    data += static_cast<char>(CellFontUsed);
    data += static_cast<char>(Alignment);
    switch (ValueType) {
    case 0: {
        double number = 0;
        if (const auto* text = std::get_if<std::string>(&value)) {
            if (!TryParseNumber(*text, number)) return kTypeMismatch;
        } else {
            number = std::get<double>(value);
        }
        // Halves round to even: 2.5 gives 2 and 3.5 gives 4.
        number = RoundHalfEven(number);
        // The negated test also rejects NaN; -32768 is stored as 0x8000.
        if (!(number >= -32768 && number <= 32767)) return kOverflow;
        Put16(data, static_cast<uint16_t>(static_cast<int16_t>(number)));
        return Put(Record(0x0002, data));
    }
    case 1: {
        double number = 0;
        if (const auto* text = std::get_if<std::string>(&value)) {
            if (!TryParseNumber(*text, number)) return kTypeMismatch;
        } else {
            number = std::get<double>(value);
        }
        PutDouble(data, number);
        return Put(Record(0x0003, data));
    }
    default:
        // A number is written as text in its shortest form; more than 255 bytes gives kOverflow.
        if (!CountedText(TextOf(value), data)) return kOverflow;
        return Put(Record(0x0004, data));
    }
}

int16_t CExcelFile::SetMargin(int32_t Margin, double MarginValue)
{
    std::string data;
    PutDouble(data, MarginValue);
    // The Margin value is itself the record number, with one double as data; without an open file,
    // Put returns kNoFile.
    return Put(Record(static_cast<uint16_t>(Margin), data));
}

int16_t CExcelFile::SetColumnWidth(uint8_t FirstColumn, uint8_t LastColumn, int16_t WidthValue)
{
    if (FirstColumn < 1 || LastColumn < 1) return kOverflow;
    std::string data;
    data += static_cast<char>(FirstColumn - 1);
    data += static_cast<char>(LastColumn - 1);
    // Widths are stored in 1/256 units: 12 becomes 3072.
    Put16(data, static_cast<uint16_t>(WidthValue * 256));
    return Put(Record(0x0024, data));
}

int16_t CExcelFile::SetFont(const std::string& FontName, int16_t FontHeight, int32_t FontFormat)
{
    // ±1638 keeps the height times 20 within 16 bits (1638 × 20 = 32760).
    if (FontFormat < 0 || FontFormat > 255 || FontHeight < -1638 || FontHeight > 1638) return kOverflow;
    std::string data;
    // Heights are stored in twentieths: 10 becomes 200.
    Put16(data, static_cast<uint16_t>(FontHeight * 20));
    data += static_cast<char>(FontFormat);
    data += '\0';
    if (!CountedText(FontName, data)) return kOverflow;
    return Put(Record(0x0031, data));
}

int16_t CExcelFile::SetHeader(const std::string& HeaderText)
{
    std::string data;
    if (!CountedText(HeaderText, data)) return kOverflow;
    return Put(Record(0x0014, data));
}

int16_t CExcelFile::SetFooter(const std::string& FooterText)
{
    std::string data;
    if (!CountedText(FooterText, data)) return kOverflow;
    return Put(Record(0x0015, data));
}

int16_t CExcelFile::SetFilePassword(const std::string& PasswordText)
{
    const std::string bytes = Utf8ToCp1252(PasswordText);
    // The password bytes go without a count byte, so only the record's 16-bit length limits them.
    if (bytes.size() > 65535) return kOverflow;
    return Put(Record(0x002F, bytes));
}

void CExcelFile::PrintGridLines(bool value)
{
    std::string data;
    Put16(data, value ? 1 : 0);
    Put(Record(0x002B, data));
}

void CExcelFile::ProtectSpreadsheet(bool value)
{
    std::string data;
    Put16(data, value ? 1 : 0);
    Put(Record(0x0012, data));
}

}  // namespace kelvra
