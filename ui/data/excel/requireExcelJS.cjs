// Runs the ExcelJS browser build on the first call only. The one bundle holds it; running it when
// the bundle loads would slow every start of the application.
let loaded;
module.exports = function requireExcelJS() {
  if (!loaded) loaded = require("exceljs/dist/exceljs.bare.min.js");
  return loaded;
};
