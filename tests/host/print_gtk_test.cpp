// The web view's print handler under the test display: a print request from a frame of the page
// (as the preview's hidden frame makes it) reaches the handler, which presets A4 portrait with
// 3 mm margins; the test seam prints the page's A4 pages into its file; and the frame's print()
// returns, so the page can end its wait. A two-page invoice in the documents' font prints as the
// PDF conversion of the same HTML gives it: the same sheets, nothing cut at the edge, the same
// glyph size. And in the real application in the window, on a desktop whose fonts differ from
// engine to engine, an invoice's print and its PDF hold the pages, lines and glyph sizes its
// preview shows, where it shows them, as findable text, every row broken at the same words as in
// the preview whatever the desktop's font rendering settings.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "src/lib/pdf/pdf.hpp"
#include "src/webshell/assets.hpp"
#include "src/webshell/gobject_ptr.hpp"
#include "src/webshell/print_gtk.hpp"
#include "support/private_desktop.hpp"
#include "support/test_support.hpp"
#include "support/window_run.hpp"

using namespace testing_support;

namespace {

constexpr const char* kPage =
    "<!DOCTYPE html><html><head><style>"
    "@media print{@page{size:A4 portrait;margin:3mm}.screen-only{display:none}}html,body{margin:0;padding:0}"
    ".print-page{box-sizing:border-box;width:210mm;min-height:277mm;padding:8mm;page-break-after:always}"
    ".print-page:last-child{page-break-after:auto}"
    "</style></head><body><p class='screen-only'>toolbar</p><div class='print-area'>"
    "<div class='print-page'>Page un</div><div class='print-page'>Page deux</div><div class='print-page'>Page "
    "trois</div>"
    "</div></body></html>";

// What the preview's hidden frame does: write a document into a frame, print it, remove the frame.
constexpr const char* kFramePrint =
    "const frame = document.createElement('iframe');"
    "frame.setAttribute('style', 'position:fixed;width:0;height:0;border:0;opacity:0;left:0;top:0');"
    "document.body.appendChild(frame);"
    "frame.contentDocument.open(); frame.contentDocument.write('<p>x</p>'); frame.contentDocument.close();"
    "frame.contentWindow.print(); frame.remove(); 'returned';";

// The print HTML's own page rules, as the front end writes them first in every printed document.
constexpr const char* kPrintDocumentCss =
    "@page{size:A4 portrait;margin:3mm}"
    "html,body{margin:0;padding:0;background:white!important}"
    "body{-webkit-print-color-adjust:exact;print-color-adjust:exact}"
    ".print-area{box-sizing:border-box!important;width:210mm!important;max-width:210mm!important;margin:0 "
    "auto!important;padding:0!important;min-height:0!important;max-height:none!important;overflow:visible!important;"
    "color:black!important;font-size:13px!important;line-height:1.25!important;background:white!important}"
    ".print-page{box-sizing:border-box!important;width:210mm!important;min-height:277mm!important;padding:8mm!"
    "important;page-break-after:always!important;background:white!important}"
    ".print-page:last-child{page-break-after:auto!important}";

// The documents' font as the print HTML carries it: the faces shipped in the executable, inline.
std::string document_font_css() {
  std::string css;
  for (const auto& [key, packed] : webshell::embedded_assets().files) {
    const bool bold = key.find("-700-normal") != std::string::npos;
    if (!key.ends_with(".woff2") || key.find("dejavu-sans-latin") == std::string::npos ||
        (!bold && key.find("-400-normal") == std::string::npos)) {
      continue;
    }
    const auto bytes = webshell::brotli_unpack(packed).value();
    webshell::GCharPtr base64(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
    css += std::string("@font-face{font-family:\"DejaVu Sans\";font-style:normal;font-display:block;font-weight:") +
           (bold ? "700" : "400") + ";src:url(data:font/woff2;base64," + base64.get() + ") format(\"woff2\")}";
  }
  return css;
}

// A 40-line invoice laid out as the preview lays it out: 30 lines on the first page, 10 and the
// totals on the second, the last column and the totals against the page's right padding. As in the
// application's style sheet, the page never scrolls sideways (so the 210 mm page, wider than the
// printable 204 mm, is clipped in its right padding, not shrunk to fit).
std::string invoice_html() {
  std::string html = std::string("<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"/><style>") +
                     document_font_css() + kPrintDocumentCss +
                     "</style><style>html,body{overflow-x:hidden}"
                     ".print-page{display:flex;flex-direction:column;font-family:\"DejaVu Sans\",sans-serif}"
                     ".lines{flex:1;display:flex;flex-direction:column;margin-top:12px;border:1px solid black}"
                     "table{width:100%;table-layout:fixed;border-collapse:collapse}"
                     "th,td{padding:4px;border-right:1px solid black;text-align:left}"
                     "th:last-child,td:last-child{border-right:0;text-align:right}"
                     "thead tr{background:rgb(243 244 246);border-bottom:1px solid black}tbody tr{height:25px}"
                     ".totals{border-top:1px solid black;padding:2px 8px;text-align:right}"
                     ".totals span{display:inline-block;width:88px}"
                     ".title{font-size:26px;font-weight:bold}.footer{margin-top:auto;padding-top:8px;text-align:center}"
                     "</style></head><body><div class=\"print-area\">";
  const auto table = [](int first, int last) {
    std::string rows;
    for (int line = first; line <= last; ++line) {
      rows += "<tr><td>B" + std::to_string(1000 + line) + "</td><td>Article " + std::to_string(line) +
              "</td><td>1</td><td>2.000</td><td>19%</td><td>2.000</td></tr>";
    }
    return "<table><colgroup><col style=\"width:14%\"/><col/><col style=\"width:8%\"/><col style=\"width:11%\"/>"
           "<col style=\"width:8%\"/><col style=\"width:13%\"/></colgroup><thead><tr><th>Code</th><th>Désignation</th>"
           "<th>Qté</th><th>PUHT</th><th>TVA %</th><th>Total HT</th></tr></thead><tbody>" +
           rows + "</tbody></table>";
  };
  html +=
      "<div class=\"print-page\"><div class=\"title\">Facture N° 00040</div><div>Date : 02/05/2024</div>"
      "<div class=\"lines\">" +
      table(1, 30) + "</div></div>";
  html += "<div class=\"print-page\"><div><b>Facture N° 00040</b> — Suite (page 2)</div><div class=\"lines\">" +
          table(31, 40) +
          "<div style=\"flex:1\"></div><div class=\"totals\">Total HT : <span>80.000</span></div>"
          "<div class=\"totals\">TVA : <span>15.200</span></div><div class=\"totals\">Timbre : <span>1.000</span></div>"
          "<div class=\"totals\"><b>Total TTC : <span>96.200</span></b></div></div>"
          "<div class=\"footer\">Signature et cachet</div></div>";
  return html + "</div></body></html>";
}

constexpr double kMarginPt = 3.0 / 25.4 * 72.0;

struct Word {
  double x_min, y_min, x_max, y_max;
  std::string text;
};

struct Sheet {
  double width, height;
  std::vector<Word> words;
};

// A word's letters: the print's PDF names the glyph of a ligature ("fi") by its ligature character,
// the PDF conversion's by the letters it stands for.
std::string letters(std::string word) {
  static const std::pair<const char*, const char*> kLigatures[] = {
      {"\uFB00", "ff"}, {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"}, {"\uFB04", "ffl"}};
  for (const auto& [ligature, spelled] : kLigatures) {
    for (auto at = word.find(ligature); at != std::string::npos; at = word.find(ligature, at))
      word.replace(at, std::string_view(ligature).size(), spelled);
  }
  return word;
}

// The sheets of a PDF file with their words' boxes in points, as poppler reads them.
std::vector<Sheet> read_sheets(const std::filesystem::path& pdf) {
  const auto boxes = run_process({"/usr/bin/pdftotext", "-bbox", pdf.string(), "-"}).out;
  static const std::regex page(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
  static const std::regex word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<Sheet> sheets;
  std::istringstream lines(boxes);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, page)) {
      sheets.push_back({std::stod(match[1]), std::stod(match[2]), {}});
    } else if (std::regex_search(line, match, word) && !sheets.empty()) {
      sheets.back().words.push_back(
          {std::stod(match[1]), std::stod(match[2]), std::stod(match[3]), std::stod(match[4]), letters(match[5])});
    }
  }
  return sheets;
}

// A4 portrait sheets with nothing cut at their margins, holding the same words as the PDF
// conversion's (the same line and page breaks), each as high.
void expect_printed_as_converted(const std::vector<Sheet>& printed, const std::vector<Sheet>& converted) {
  ASSERT_EQ(printed.size(), converted.size());
  for (std::size_t index = 0; index < printed.size(); ++index) {
    const auto& sheet = printed[index];
    SCOPED_TRACE("sheet " + std::to_string(index + 1));
    // In whole points.
    EXPECT_NEAR(sheet.width, 595.0, 1.0);
    EXPECT_NEAR(sheet.height, 842.0, 1.0);
    ASSERT_FALSE(sheet.words.empty());
    for (const auto& word : sheet.words) {
      EXPECT_GE(word.x_min, kMarginPt) << word.text;
      EXPECT_LE(word.x_max, sheet.width - kMarginPt) << word.text;
      EXPECT_LE(word.y_max, sheet.height - kMarginPt) << word.text;
    }
    const auto by_text = [](std::vector<Word> words) {
      std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        return a.text != b.text ? a.text < b.text : a.y_min < b.y_min;
      });
      return words;
    };
    const auto ours = by_text(sheet.words);
    const auto theirs = by_text(converted[index].words);
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t w = 0; w < ours.size(); ++w) {
      ASSERT_EQ(ours[w].text, theirs[w].text);
      const double ratio = (ours[w].y_max - ours[w].y_min) / (theirs[w].y_max - theirs[w].y_min);
      EXPECT_NEAR(ratio, 1.0, 0.01) << ours[w].text;
    }
  }
}

// A view in an offscreen window with the print handler attached, on one loaded page.
class PrintView {
 public:
  explicit PrintView(const std::string& html) : window_(gtk_offscreen_window_new()) {
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    webshell::attach_print_handler(view_);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                     }),
                     &loaded_);
    webkit_web_view_load_html(view_, html.c_str(), "about:blank");
  }
  ~PrintView() { gtk_widget_destroy(window_); }
  PrintView(const PrintView&) = delete;
  PrintView& operator=(const PrintView&) = delete;

  bool wait_loaded() {
    return spin_until([&] { return loaded_; }, std::chrono::seconds(120));
  }

  // The script's value as text, or "error: …"; empty when it never answered.
  std::string evaluate(const char* script) {
    std::string answer;
    webkit_web_view_evaluate_javascript(
        view_, script, -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          GError* error = nullptr;
          webshell::GObjectPtr<JSCValue> value(
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
          *static_cast<std::string*>(data) = value ? webshell::GCharPtr(jsc_value_to_string(value.get())).get()
                                                   : "error: " + webshell::take_error_message(error);
        },
        &answer);
    spin_until([&] { return !answer.empty(); }, std::chrono::seconds(120));
    return answer;
  }

 private:
  GtkWidget* window_;
  WebKitWebView* view_ = nullptr;
  bool loaded_ = false;
};

// Waits until the seam's file is complete (pdfinfo reads it) and answers pdfinfo's text.
std::string wait_for_pdf(const std::filesystem::path& output) {
  std::string info;
  spin_until(
      [&] {
        if (!std::filesystem::exists(output)) return false;
        auto result = run_process({"/usr/bin/pdfinfo", output.string()}, {}, std::chrono::seconds(10));
        info = result.out;
        return result.exit_code == 0;
      },
      std::chrono::seconds(120));
  return info;
}

class PrintHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    setenv(webshell::kPrintOutputVariable, output_.c_str(), 1);
  }
  void TearDown() override { unsetenv(webshell::kPrintOutputVariable); }

  TempDir folder_;
  std::filesystem::path output_ = folder_.path() / "printed.pdf";
};

}  // namespace

TEST_F(PrintHandler, FramePrintReachesTheHandlerAndTheSeamPrintsTheA4Pages) {
  PrintView view(kPage);
  ASSERT_TRUE(view.wait_loaded());
  EXPECT_EQ(view.evaluate(kFramePrint), "returned");

  const auto info = wait_for_pdf(output_);
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos)
      << info << run_process({"/usr/bin/pdftotext", output_.string(), "-"}).out;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  const auto setup = nlohmann::json::parse(file_bytes(output_.string() + ".log"));
  EXPECT_EQ(setup["paper"], GTK_PAPER_NAME_A4);
  EXPECT_EQ(setup["orientation"], "portrait");
  EXPECT_EQ(setup["margins_mm"], nlohmann::json({3.0, 3.0, 3.0, 3.0}));
}

TEST_F(PrintHandler, AMultiPageInvoicePrintsAsItsPdfDoes) {
  const auto html = invoice_html();
  PrintView view(html);
  ASSERT_TRUE(view.wait_loaded());
  EXPECT_EQ(view.evaluate("window.print(); 'returned'"), "returned");
  wait_for_pdf(output_);

  // The reference: the same HTML through the PDF conversion.
  const auto converted = velmora::pdf::print_html_to_pdf(html);
  ASSERT_TRUE(std::holds_alternative<std::string>(converted)) << std::get<velmora::pdf::PdfFailure>(converted).message;
  const auto reference_file = folder_.path() / "reference.pdf";
  std::ofstream(reference_file, std::ios::binary) << std::get<std::string>(converted);

  const auto printed = read_sheets(output_);
  const auto reference = read_sheets(reference_file);
  ASSERT_EQ(reference.size(), 2u);
  ASSERT_EQ(printed.size(), reference.size()) << run_process({"/usr/bin/pdftotext", output_.string(), "-"}).out;

  expect_printed_as_converted(printed, reference);

  // The totals' figures whole, beside their labels.
  const auto text = run_process({"/usr/bin/pdftotext", "-layout", output_.string(), "-"}).out;
  for (const char* total : {"Total HT : +80\\.000", "TVA : +15\\.200", "Total TTC : +96\\.200"})
    EXPECT_TRUE(std::regex_search(text, std::regex(total))) << total << "\n" << text;
}

namespace {

// An invoice of the application: line N bills one article coded B(1000 + N), designated as given,
// at 2.000 HT with 19 % TVA.
struct SeededInvoice {
  int id;
  std::vector<std::string> designations;

  std::string number() const {
    const std::string digits = std::to_string(id);
    return "FC-" + std::string(5 - std::min<std::size_t>(5, digits.size()), '0') + digits;
  }
  double subtotal() const { return 2.0 * static_cast<double>(designations.size()); }
  double tva() const { return subtotal() * 0.19; }
  double total() const { return subtotal() + tva() + 1.0; }
};

std::string three_decimals(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

void seed_invoice(webshell::App& app, const SeededInvoice& invoice) {
  const std::string id = std::to_string(invoice.id);
  std::vector<std::string> statements = {
      "INSERT INTO clients (id, societe, nom, ville) VALUES (1, 'Client Nord', 'Sami', 'Tunis')",
      "INSERT INTO invoices (id, document_number, client_id, date, subtotal, tva_amount, timbre_fiscal, total_amount) "
      "VALUES (" +
          id + ", '" + invoice.number() + "', 1, '2024-05-02', " + three_decimals(invoice.subtotal()) + ", " +
          three_decimals(invoice.tva()) + ", 1, " + three_decimals(invoice.total()) + ")"};
  for (std::size_t index = 0; index < invoice.designations.size(); ++index) {
    const std::string line = std::to_string(index + 1);
    statements.push_back("INSERT INTO products (id, name, barcode, buy_price, sell_price) VALUES (" + line + ", '" +
                         invoice.designations[index] + "', 'B" + std::to_string(1001 + index) + "', 1, 2)");
    statements.push_back(
        "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate) "
        "VALUES (" +
        id + ", " + line + ", 1, 2, 2, 19)");
  }
  for (const auto& statement : statements) {
    const auto answer = sql(app, "plugin:sql|execute", statement);
    ASSERT_EQ(answer["ok"], true) << statement << "\n" << answer.dump();
  }
}

// Runs `script` (the body of an async function answering a text) until it answers `expected`, once
// (a script that clicks is not run again after it has).
bool until_page_answers(webshell::App& app, const std::string& script, const std::string& expected = "done") {
  bool answered = false;
  return spin_until([&] { return answered || (answered = in_page(app, script) == expected); });
}

// Clicks the first element of `selector` whose text is `text`; "done" once clicked.
std::string click_script(const std::string& selector, const std::string& text) {
  return "const found = [...document.querySelectorAll(" + nlohmann::json(selector).dump() +
         ")].find((e) => e.textContent.trim() === " + nlohmann::json(text).dump() +
         " && !e.disabled); if (!found) return 'waiting'; found.click(); return 'done';";
}

// The words of the preview's pages as the PDF's are read: [xMin, yMin, xMax, yMax, text], in points
// from the page's top left corner (the print HTML's 3 mm margin not yet added).
constexpr const char* kPreviewWords = R"js(
  const pages = [...document.querySelectorAll('[data-testid="print-area"] [data-testid="print-page"]')];
  const toPt = 0.75;
  return JSON.stringify(pages.map((page) => {
    const box = page.getBoundingClientRect();
    const scale = box.width / page.offsetWidth;
    const x = (value) => ((value - box.left) / scale - page.clientLeft) * toPt;
    const y = (value) => ((value - box.top) / scale - page.clientTop) * toPt;
    const words = [];
    const walker = document.createTreeWalker(page, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      // As drawn: a capitalised text's letters are the PDF's.
      const upper = getComputedStyle(node.parentElement).textTransform === 'uppercase';
      for (const match of node.textContent.matchAll(/\S+/g)) {
        const range = document.createRange();
        range.setStart(node, match.index);
        range.setEnd(node, match.index + match[0].length);
        const rect = range.getBoundingClientRect();
        const text = upper ? match[0].toUpperCase() : match[0];
        if (rect.width > 0) words.push([x(rect.left), y(rect.top), x(rect.right), y(rect.bottom), text]);
      }
    }
    return words;
  }));
)js";

std::vector<Sheet> preview_sheets(const std::string& answer) {
  std::vector<Sheet> sheets;
  for (const auto& page : nlohmann::json::parse(answer)) {
    auto& sheet = sheets.emplace_back(Sheet{595.28, 841.89, {}});
    for (const auto& word : page) {
      sheet.words.push_back({word[0].get<double>() + kMarginPt, word[1].get<double>() + kMarginPt,
                             word[2].get<double>() + kMarginPt, word[3].get<double>() + kMarginPt,
                             word[4].get<std::string>()});
    }
  }
  return sheets;
}

// What the window made of an invoice: the sheets it printed, the PDF it saved ("Télécharger PDF")
// and its preview's pages; and the hint style the desktop gives the display.
struct InvoiceRoads {
  std::unique_ptr<TempDir> folder = std::make_unique<TempDir>();
  std::filesystem::path printed_file = folder->path() / "printed.pdf", saved_file = folder->path() / "facture.pdf";
  std::vector<Sheet> printed, saved, preview;
  std::string desktop_hint_style;
  std::string err;
};

// The real application in the window, in a HOME of its own with `env` added: the invoice seeded,
// opened in its preview, printed ("Imprimer") and saved as PDF.
InvoiceRoads print_and_save_in_window(const SeededInvoice& invoice, const Env& env = {}) {
  InvoiceRoads roads;
  const auto& printed_file = roads.printed_file;
  const auto& saved_file = roads.saved_file;
  const auto script = roads.folder->path() / "dialogs.json";
  std::ofstream(script) << nlohmann::json::array({{{"dialog", "save"}, {"answer", saved_file.string()}}}).dump();

  std::string preview;
  Env run_env = env;
  run_env[webshell::kPrintOutputVariable] = printed_file.string();
  run_env["VELMORA_DIALOG_SCRIPT"] = script.string();
  const WindowRun run = run_window(
      [&](webshell::App& app) {
        GValue style = G_VALUE_INIT;
        g_value_init(&style, G_TYPE_STRING);
        if (gdk_screen_get_setting(gdk_screen_get_default(), "gtk-xft-hintstyle", &style))
          roads.desktop_hint_style = g_value_get_string(&style) ? g_value_get_string(&style) : "";
        g_value_unset(&style);

        ASSERT_TRUE(spin_until([&] { return lock_screen_shown(app); })) << "the page never showed the lock screen";
        ASSERT_EQ(in_page(app,
                          "const input = document.getElementById('app-password');"
                          "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, "
                          "'4071');"
                          "input.dispatchEvent(new Event('input', { bubbles: true })); return 'typed';"),
                  "typed");
        ASSERT_TRUE(until_page_answers(app, click_script("button", "Accéder")));
        ASSERT_TRUE(until_page_answers(
            app,
            "return String([...document.querySelectorAll('h1')].some((h) => h.textContent === 'Tableau de bord'));",
            "true"))
            << in_page(app, "return document.body.innerText;").value_or("");
        ASSERT_NO_FATAL_FAILURE(seed_invoice(app, invoice));
        // The sales group of the sidebar opened, if it is not, and its invoices' entry.
        ASSERT_TRUE(
            until_page_answers(app,
                               "const group = [...document.querySelectorAll('button[aria-expanded=\"false\"]')]"
                               ".find((b) => b.textContent.trim() === 'Vente'); group?.click(); return 'done';"));
        ASSERT_TRUE(until_page_answers(app, click_script("button", "Facture client")));
        ASSERT_TRUE(until_page_answers(
            app, "const row = [...document.querySelectorAll('tr')].find((r) => r.textContent.includes(" +
                     nlohmann::json(invoice.number()).dump() +
                     "));"
                     "const button = row?.querySelector('button[aria-label=\"Voir / Imprimer\"]');"
                     "if (!button) return 'waiting'; button.click(); return 'done';"))
            << "the invoice is not listed";
        // The preview is ready once its buttons are.
        ASSERT_TRUE(until_page_answers(
            app,
            "const button = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Imprimer');"
            "return String(!!button && !button.disabled && "
            "document.querySelectorAll('[data-testid=\"print-page\"]').length > 0);",
            "true"));
        // Drawn in the faces shipped in the executable, loaded from the window's own scheme.
        EXPECT_TRUE(until_page_answers(app,
                                       "return Array.from(document.fonts, (face) => `${face.family.replaceAll('\"', "
                                       "'')} ${face.style} ${face.weight} ${face.status}`)"
                                       ".filter((face) => face.endsWith(' loaded')).sort().join(', ');",
                                       "DejaVu Sans Mono normal 400 loaded, DejaVu Sans italic 400 loaded, "
                                       "DejaVu Sans normal 400 loaded, DejaVu Sans normal 700 loaded"))
            << in_page(app, "return Array.from(document.fonts, (f) => f.family + ' ' + f.status).join(', ');")
                   .value_or("");

        ASSERT_TRUE(until_page_answers(app, click_script("button", "Imprimer")));
        ASSERT_FALSE(wait_for_pdf(printed_file).empty()) << "the window printed nothing";
        ASSERT_TRUE(until_page_answers(app, click_script("button", "Télécharger PDF")));
        ASSERT_FALSE(wait_for_pdf(saved_file).empty()) << "no PDF saved";
        // Read once both are made, so that the preview is the one they were made from.
        preview = in_page(app, kPreviewWords).value_or("");
      },
      run_env);
  for (const auto& [name, value] : run_env) unsetenv(name.c_str());
  roads.err = run.err;
  EXPECT_EQ(run.exit_code, 0) << run.err;
  if (preview.empty()) return roads;
  roads.printed = read_sheets(printed_file);
  roads.saved = read_sheets(saved_file);
  roads.preview = preview_sheets(preview);
  return roads;
}

// The lines of a sheet's words, top to bottom, each left to right: a word belongs to the line above
// it when its middle lies within that line's first word.
std::vector<std::vector<Word>> word_lines(std::vector<Word> words) {
  std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.y_min < b.y_min; });
  std::vector<std::vector<Word>> lines;
  for (const auto& word : words) {
    const double middle = (word.y_min + word.y_max) / 2;
    if (lines.empty() || middle > lines.back().front().y_max) lines.emplace_back();
    lines.back().push_back(word);
  }
  for (auto& line : lines)
    std::stable_sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x_min < b.x_min; });
  return lines;
}

// Each line's words joined without spaces, so that only where lines break counts, not where each
// engine ends a word.
std::vector<std::string> text_lines(const std::vector<Word>& words) {
  std::vector<std::string> texts;
  for (const auto& line : word_lines(words)) {
    auto& text = texts.emplace_back();
    for (const auto& word : line) text += word.text;
  }
  return texts;
}

// Empty when both sheets break their text into the same lines; otherwise how many lines differ,
// and the first that does.
std::string line_differences(const Sheet& ours, const Sheet& theirs) {
  const auto a = text_lines(ours.words), b = text_lines(theirs.words);
  std::size_t differing = 0, first = 0;
  for (std::size_t line = 0; line < std::max(a.size(), b.size()); ++line) {
    if (line < a.size() && line < b.size() && a[line] == b[line]) continue;
    if (differing++ == 0) first = line;
  }
  if (differing == 0) return "";
  const auto at = [first](const std::vector<std::string>& lines) {
    return first < lines.size() ? "\"" + lines[first] + "\"" : std::string("nothing");
  };
  return std::to_string(differing) + " of " + std::to_string(std::max(a.size(), b.size())) + " lines differ (" +
         std::to_string(a.size()) + " against " + std::to_string(b.size()) + "), the first at line " +
         std::to_string(first + 1) + ": " + at(a) + " against " + at(b);
}

// A line's runs of text, as wide as they are drawn: words closer than a cell's padding and rule
// (4 px on either side, 6 pt) belong to one run, a space apart (3 pt).
struct Run {
  std::string text;
  double width;
};

std::vector<Run> runs(const std::vector<Word>& line) {
  std::vector<Run> found;
  double start = 0, end = 0;
  for (const auto& word : line) {
    if (found.empty() || word.x_min - end > 4.5) {
      if (!found.empty()) found.back().width = end - start;
      found.push_back({"", 0});
      start = word.x_min;
    } else {
      found.back().text += ' ';
    }
    found.back().text += word.text;
    end = word.x_max;
  }
  if (!found.empty()) found.back().width = end - start;
  return found;
}

// Empty when every run of text that both sheets hold on the same line is as wide on both, within
// `tolerance_pt`: the engines give its letters the same widths, so that no line of the preview is
// drawn longer or shorter on paper. Otherwise how many runs differ, and the first.
std::string width_differences(const Sheet& ours, const Sheet& theirs, double tolerance_pt) {
  const auto a = word_lines(ours.words), b = word_lines(theirs.words);
  std::size_t differing = 0, compared = 0;
  std::string first;
  for (std::size_t line = 0; line < std::min(a.size(), b.size()); ++line) {
    const auto x = runs(a[line]), y = runs(b[line]);
    for (std::size_t run = 0; run < std::min(x.size(), y.size()); ++run) {
      if (x[run].text != y[run].text) continue;
      ++compared;
      if (std::abs(x[run].width - y[run].width) <= tolerance_pt) continue;
      if (differing++ == 0) {
        first = "\"" + x[run].text + "\" (line " + std::to_string(line + 1) + "), " + std::to_string(x[run].width) +
                " pt against " + std::to_string(y[run].width);
      }
    }
  }
  if (differing == 0) return "";
  return std::to_string(differing) + " of " + std::to_string(compared) + " runs of text differ in width, the first " +
         first;
}

// The line codes of each sheet, with their boxes.
std::vector<std::vector<Word>> line_codes(const std::vector<Sheet>& sheets) {
  static const std::regex code(R"(B\d{4})");
  std::vector<std::vector<Word>> codes;
  for (const auto& sheet : sheets) {
    auto& kept = codes.emplace_back();
    for (const auto& word : sheet.words)
      if (std::regex_match(word.text, code)) kept.push_back(word);
  }
  return codes;
}

// The print and the PDF hold the preview's pages: every word on the same sheet and line as the
// preview has it, each row of the invoice within `row_offset_pt` of where the preview has it and as
// high, as real text in the documents' font.
void expect_roads_agree(const InvoiceRoads& roads, const SeededInvoice& invoice, double row_offset_pt = 1.0) {
  ASSERT_GT(roads.preview.size(), 1u) << roads.err;
  ASSERT_EQ(roads.saved.size(), roads.preview.size());
  expect_printed_as_converted(roads.printed, roads.saved);
  for (std::size_t page = 0; page < roads.preview.size(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    EXPECT_EQ(line_differences(roads.printed[page], roads.saved[page]), "") << "the print against the PDF";
    EXPECT_EQ(line_differences(roads.preview[page], roads.saved[page]), "") << "the preview against the PDF";
    // The preview's boxes are read in whole pixels (0.75 pt) at either end.
    EXPECT_EQ(width_differences(roads.printed[page], roads.saved[page], 1.0), "") << "the print against the PDF";
    EXPECT_EQ(width_differences(roads.preview[page], roads.saved[page], 1.5), "") << "the preview against the PDF";
  }

  // The PDF is laid out by Chromium, the preview by WebKitGTK; each line within a point of where
  // the preview has it, down to the page's last, so that both engines give the document's lines the
  // same heights (a fraction of a pixel per text line, rounded by one engine and not the other, adds
  // up to several points over a page), and browser mode, which measures the page split in
  // Chromium, splits it as the window does.
  const auto shown = line_codes(roads.preview);
  for (const auto* sheets : {&roads.printed, &roads.saved}) {
    SCOPED_TRACE(sheets == &roads.printed ? "the print" : "the PDF");
    const auto codes = line_codes(*sheets);
    for (std::size_t page = 0; page < shown.size(); ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      ASSERT_EQ(codes[page].size(), shown[page].size());
      for (std::size_t line = 0; line < codes[page].size(); ++line) {
        const auto& word = codes[page][line];
        const auto& seen = shown[page][line];
        ASSERT_EQ(word.text, seen.text);
        EXPECT_NEAR(word.y_min, seen.y_min, row_offset_pt) << word.text;
        EXPECT_NEAR((word.y_max - word.y_min) / (seen.y_max - seen.y_min), 1.0, 0.03) << word.text;
      }
    }
  }

  // Real text in both, its figures findable.
  const auto figure = [](const char* label, double value) {
    return std::string(label) + " : +" + std::regex_replace(three_decimals(value), std::regex("\\."), "\\.");
  };
  const std::string patterns[] = {figure("Total HT", invoice.subtotal()), figure("Total TTC", invoice.total()),
                                  "B" + std::to_string(1000 + invoice.designations.size())};
  for (const auto& file : {roads.printed_file, roads.saved_file}) {
    SCOPED_TRACE(file.filename().string());
    const auto fonts = run_process({"/usr/bin/pdffonts", file.string()}).out;
    EXPECT_EQ(fonts.find("Type 3"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
    const auto text = run_process({"/usr/bin/pdftotext", "-layout", file.string(), "-"}).out;
    for (const auto& pattern : patterns)
      EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << pattern << "\n" << text;
  }
}

}  // namespace

TEST(WindowPrint, AMultiPageInvoiceOfTheApplicationPrintsAsItsPreviewShowsItAndItsPdfHoldsIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  // 45 lines, every fifth line's designation long enough to wrap.
  SeededInvoice invoice{45, {}};
  for (int line = 1; line <= 45; ++line) {
    invoice.designations.push_back(
        line % 5 == 0 ? "Désignation très longue qui passe sur deux lignes du tableau, article " + std::to_string(line)
                      : "Article " + std::to_string(line));
  }
  const auto roads = print_and_save_in_window(invoice);
  expect_roads_agree(roads, invoice);
}

namespace {

// Designations of 40 to 198 characters, each two longer than the one before, so that some row of
// the invoice ends near its cell's edge whatever the width of a letter, and each page is filled
// with rows of one and two lines.
std::vector<std::string> designations_near_their_wrap_point() {
  const std::string words =
      "Carton de douze bouteilles en verre teinté avec bouchon liège naturel, étiquette imprimée en deux "
      "couleurs, notice de conservation, palette filmée sous garantie du fabricant pour une livraison au "
      "dépôt central de la société cliente à Sfax";
  std::vector<std::string> designations;
  for (std::size_t length = 40; length < 200; length += 2) {
    std::string text = "L" + std::to_string(designations.size() + 1) + " " + words;
    // Cut at `length` letters (the accented ones are two bytes), never ending on a space.
    std::size_t bytes = 0;
    for (std::size_t letters = 0; letters < length; ++letters) bytes += (text[bytes] & 0xE0) == 0xC0 ? 2 : 1;
    text.resize(bytes);
    if (text.back() == ' ') text.back() = '.';
    designations.push_back(text);
  }
  return designations;
}

// A fontconfig file that reads the system's and then draws every font in monochrome, fully hinted,
// as some desktops and system set-ups have it.
std::filesystem::path monochrome_fontconfig(const std::filesystem::path& folder) {
  const auto file = folder / "fonts.conf";
  std::ofstream(file) << R"(<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><include ignore_missing="yes">/etc/fonts/fonts.conf</include>
<match target="font"><edit name="antialias" mode="assign"><bool>false</bool></edit>
<edit name="hinting" mode="assign"><bool>true</bool></edit>
<edit name="hintstyle" mode="assign"><const>hintfull</const></edit></match></fontconfig>
)";
  return file;
}

}  // namespace

// The window's preview, its print and its PDF break every row at the same words, and every sheet
// of the PDF holds the rows its preview measured for it, whatever the desktop's font settings: the
// test display's own (no settings manager: antialiased, hinted at medium), and a desktop whose
// settings manager asks for monochrome, fully hinted text at 120 dpi, over a system fontconfig that
// does too. That desktop has a display of its own, opened by the window of its test alone.
TEST(WindowPrint, RowsNearTheirWrapPointBreakAtTheSameWordsOnEveryRoad) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  const SeededInvoice invoice{80, designations_near_their_wrap_point()};
  const auto roads = print_and_save_in_window(invoice);
  expect_roads_agree(roads, invoice);
}

TEST(WindowPrint, RowsNearTheirWrapPointBreakAtTheSameWordsOnAMonochromeFullyHintedDesktop) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  const SeededInvoice invoice{80, designations_near_their_wrap_point()};
  TempDir folder;
  const PrivateDesktop desktop({.antialias = false, .hinting = true, .hint_style = "hintfull", .dpi = 120});
  const auto roads =
      print_and_save_in_window(invoice, {{"FONTCONFIG_FILE", monochrome_fontconfig(folder.path()).string()}});
  ASSERT_EQ(roads.desktop_hint_style, "hintfull") << "the window did not open on the desktop's display";
  // At a font DPI of 120 the window draws a 1 px border 0.8 px thick (the font's pixel grid), so the
  // first page's rows, under the header's boxes, sit up to 2 pt higher on screen than on paper.
  expect_roads_agree(roads, invoice, 2.0);
}
