// Runs the ExcelJS browser build on the first call only, not when its script loads.
let loaded;
module.exports = function requireExcelJS() {
  if (!loaded) loaded = require("exceljs/dist/exceljs.bare.min.js");
  return loaded;
};
