#pragma once
// The archive's schema: numbered versions, each a migration from the one before, applied when
// the archive is opened. A migration only adds; nothing that holds data is lost (a table whose
// constraint changes is made anew with every row).
#include <string>

#include "core/Database.h"

namespace kelvra::archive {

// The texts of a record that the free text is looked for in, as one text of a line each, on
// PostgreSQL (what its trigram index holds); `prefix` names the records' table ("r.").
std::string RecordTextExpression(const std::string& prefix);

// SQLite: the statement that adds the records after the id bound to it to the text index.
std::string IndexRecordTexts();

// The newest schema this program knows.
int SchemaVersionKnown();

// The version the database holds (0 for a database without the archive's tables), or -1 with
// `error` when it cannot be read.
int StoredSchemaVersion(db::Connection& connection, std::string& error);

// Brings the schema up to the known version (or to `target`, for a test of a migration) in one
// transaction. A newer schema than the program knows is refused (and left as it is), with a
// message saying so. `version` gets the version the archive has afterwards.
bool Migrate(db::Connection& connection, int& version, std::string& error, int target = -1);

}  // namespace kelvra::archive
