// Reads a worksheet with an independent reader and prints its cells as JSON:
// {"A1": {"t": "s", "v": "text"}, "B9": {"t": "n", "v": 1.5}, ...}
const path = require('path');
const XLSX = require(path.join(process.argv[2], 'node_modules', 'xlsx'));
const book = XLSX.readFile(process.argv[3]);
const sheet = book.Sheets[book.SheetNames[0]];
const cells = {};
for (const key of Object.keys(sheet)) {
  if (key.startsWith('!')) continue;
  cells[key] = { t: sheet[key].t, v: sheet[key].v };
}
process.stdout.write(JSON.stringify(cells));
