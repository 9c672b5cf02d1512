/*
 * This header holds a test helper that reads the JSON shapes and examples embedded in a Markdown
 * page and checks JSON documents against them. Load fills two maps keyed by block name, one for
 * shapes and one for examples. Check walks a value and its shape together through Match, which
 * recurses into lists and objects and reports each mismatch with a path such as
 * "$.records[3].unit". MatchType handles the leaf types and follows "shape:" references back into
 * Match. Load must run before Check, because every shape lookup goes through the maps it fills.
 */
#pragma once
// The JSON shapes docs/cli.md gives for kelvra-cli's output, and the check of a document against
// one: every key of an object listed (a key ending in "?" may be missing, none more), values by
// type ("string", "number", "integer", "boolean", "null", "object"), allowed strings
// ("enum:a,b"), another shape ("shape:name"), alternatives joined by "|", lists of one shape, and
// "@nullable" for an object that may be null.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace kelvra::test {

class CliJsonShapes {
public:
    // Reads the "<!-- shape: name -->" and "<!-- example: name -->" blocks of the page.
    bool Load(const QString& path, QString& error)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = "cannot read " + path;
            return false;
        }
        const QString text = QString::fromUtf8(file.readAll());
        // Names may use only lowercase letters and hyphens, and "```json" must be followed
        // directly by a newline. The lazy ".*?" ends each block at the first closing fence, and
        // DotMatchesEverything lets it span lines.
        const QRegularExpression block("<!-- (shape|example): ([a-z-]+) -->\\s*```json\\n(.*?)```",
                                       QRegularExpression::DotMatchesEverythingOption);
        for (auto it = block.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            QJsonParseError parse;
            const QJsonDocument doc = QJsonDocument::fromJson(m.captured(3).toUtf8(), &parse);
            // The first block that fails to parse aborts the load. Blocks read before it stay in
            // the maps.
            if (parse.error != QJsonParseError::NoError) {
                error = m.captured(1) + " " + m.captured(2) + ": " + parse.errorString();
                return false;
            }
            const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
            (m.captured(1) == "shape" ? m_shapes : m_examples).insert(m.captured(2), value);
        }
        return true;
    }
    QStringList Names() const { return m_shapes.keys(); }
    bool HasExample(const QString& name) const { return m_examples.contains(name); }
    QJsonValue Example(const QString& name) const { return m_examples.value(name); }

    // The problems of `document` against the shape `name`; empty when it matches.
    QStringList Check(const QByteArray& document, const QString& name) const
    {
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(document, &parse);
        // A document that is not JSON gives one problem and no path checks.
        if (parse.error != QJsonParseError::NoError) return {"no JSON: " + parse.errorString()};
        return Check(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), name);
    }
    QStringList Check(const QJsonValue& value, const QString& name) const
    {
        QStringList problems;
        if (!m_shapes.contains(name)) return {"no shape " + name + " in the page"};
        Match(value, m_shapes[name], "$", problems);
        return problems;
    }

private:
    bool Match(const QJsonValue& v, const QJsonValue& shape, const QString& at, QStringList& problems) const
    {
        if (shape.isString()) {
            // The first alternative that matches wins, and problems are added only when none does.
            // The value is wrapped in an array because a document cannot hold a bare scalar, so 3
            // against "string|null" reports "$.x: [3] is not string|null".
            for (const QString& alternative : shape.toString().split('|'))
                if (MatchType(v, alternative, at)) return true;
            problems << at + ": " + QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)) +
                            " is not " + shape.toString();
            return false;
        }
        if (shape.isArray()) {
            if (!v.isArray()) {
                problems << at + ": not a list";
                return false;
            }
            bool ok = true;
            const QJsonArray list = v.toArray();
            for (qsizetype i = 0; i < list.size(); ++i)
                ok = Match(list[i], shape.toArray().first(), at + "[" + QString::number(i) + "]", problems) && ok;
            return ok;
        }
        const QJsonObject s = shape.toObject();
        // A null passes only when the shape sets "@nullable" to true. Otherwise it fails below as
        // "not an object".
        if (v.isNull() && s.value("@nullable").toBool()) return true;
        if (!v.isObject()) {
            problems << at + ": not an object";
            return false;
        }
        const QJsonObject o = v.toObject();
        bool ok = true;
        QStringList known;
        for (auto it = s.begin(); it != s.end(); ++it) {
            if (it.key() == "@nullable") continue;
            // "unit?" is checked as key "unit" and may be absent; when it is present, its value
            // must still match.
            const bool optional = it.key().endsWith('?');
            const QString key = optional ? it.key().chopped(1) : it.key();
            known << key;
            if (!o.contains(key)) {
                if (!optional) {
                    problems << at + "." + key + ": missing";
                    ok = false;
                }
                continue;
            }
            ok = Match(o[key], it.value(), at + "." + key, problems) && ok;
        }
        // Any key of the value that the shape does not list, with or without "?", is a problem.
        for (const QString& key : o.keys())
            if (!known.contains(key)) {
                problems << at + "." + key + ": not in the page";
                ok = false;
            }
        return ok;
    }
    bool MatchType(const QJsonValue& v, const QString& type, const QString& at) const
    {
        if (type == "string") return v.isString();
        if (type == "number") return v.isDouble();
        // 2.0 counts as an integer and 2.5 does not.
        if (type == "integer") return v.isDouble() && std::floor(v.toDouble()) == v.toDouble();
        if (type == "boolean") return v.isBool();
        if (type == "null") return v.isNull();
        if (type == "object") return v.isObject();
        if (type.startsWith("enum:")) return v.isString() && type.mid(5).split(',').contains(v.toString());
        if (type.startsWith("shape:")) {
            // The nested problems are dropped, so a failed "shape:" alternative lets the next one
            // be tried, and only Match's one-line summary is reported. An unknown shape name never
            // matches.
            QStringList ignored;
            return m_shapes.contains(type.mid(6)) && Match(v, m_shapes[type.mid(6)], at, ignored);
        }
        return false;
    }

    QMap<QString, QJsonValue> m_shapes, m_examples;
};

}  // namespace kelvra::test
