/*
 * Reads the loosely typed Values of a row and gives Connection its engine-independent helpers,
 * each built only on Prepare and Statement::Run, so an engine need not implement them.
 */
#include "core/Database.h"

namespace kelvra::db {

std::string TextOf(const Value& v)
{
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
    return "";
}

int64_t IntOf(const Value& v)
{
    if (const auto* n = std::get_if<int64_t>(&v)) return *n;
    // A text counts only when it is all digits with at most a leading "-": "+5", " 5", "1.5" and
    // "-" alone all give 0.
    if (const auto* s = std::get_if<std::string>(&v)) {
        int64_t n = 0;
        bool any = false, negative = false;
        for (size_t i = 0; i < s->size(); ++i) {
            const char c = (*s)[i];
            if (i == 0 && c == '-') {
                negative = true;
                continue;
            }
            if (c < '0' || c > '9') return 0;
            n = n * 10 + (c - '0');
            any = true;
        }
        return any ? (negative ? -n : n) : 0;
    }
    return 0;
}

const char* EngineName(Engine engine) { return engine == Engine::PostgreSQL ? "PostgreSQL" : "SQLite"; }

bool Connection::AddRows(const std::string& table, const std::vector<std::string>& columns,
                         const std::function<bool(Row&)>& next, int64_t& added, std::string& error)
{
    std::string names, marks;
    for (const std::string& column : columns) {
        names += (names.empty() ? "" : ", ") + column;
        marks += marks.empty() ? "?" : ", ?";
    }
    // Table and column names go into the statement text and only the values are bound; ON CONFLICT
    // DO NOTHING makes a row that collides on a unique key affect nothing, so it adds nothing to
    // `added`.
    const std::unique_ptr<Statement> insert =
        Prepare("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ") ON CONFLICT DO NOTHING", error);
    if (!insert) return false;
    added = 0;
    Row row;
    row.reserve(columns.size());
    while (next(row)) {
        // A failed row stops the loop; rows run before it stay in the caller's open transaction
        // and in `added`, for the caller to commit or roll back.
        if (!insert->Run(row, error)) return false;
        added += insert->RowsAffected();
        // The same Row is refilled for every row, so it is emptied before `next` fills it again.
        row.clear();
    }
    return true;
}

bool Connection::Execute(const std::string& sql, const std::vector<Value>& params, std::string& error)
{
    const std::unique_ptr<Statement> statement = Prepare(sql, error);
    return statement && statement->Run(params, error);
}

bool Connection::Query(const std::string& sql, const std::vector<Value>& params, std::vector<Row>& rows, std::string& error)
{
    const std::unique_ptr<Statement> statement = Prepare(sql, error);
    return statement && statement->Run(params, error, &rows);
}

}  // namespace kelvra::db
