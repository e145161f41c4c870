// The web view's print handler under the test display: a print request from a frame of the page
// (as the preview's hidden frame makes it) reaches the handler, which presets A4 portrait with
// 3 mm margins; the test seam prints the page's A4 pages into its file; and the frame's print()
// returns, so the page can end its wait. A two-page invoice in the documents' font prints as the
// PDF conversion of the same HTML gives it: the same sheets, nothing cut at the edge, the same
// glyph size. And in the real application in the window, on a desktop whose fonts differ from
// engine to engine, an invoice's print and its PDF hold the pages, lines and glyph sizes its
// preview shows, where it shows them, as findable text.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "src/lib/pdf/pdf.hpp"
#include "src/webshell/assets.hpp"
#include "src/webshell/gobject_ptr.hpp"
#include "src/webshell/print_gtk.hpp"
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
          {std::stod(match[1]), std::stod(match[2]), std::stod(match[3]), std::stod(match[4]), match[5]});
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

// The real application in the window: a 45-line invoice, every fifth line's designation long
// enough to wrap, whose preview, print and PDF are compared.
constexpr int kInvoiceLines = 45;

void seed_invoice(webshell::App& app) {
  std::vector<std::string> statements = {
      "INSERT INTO clients (id, societe, nom, ville) VALUES (1, 'Client Nord', 'Sami', 'Tunis')",
      "INSERT INTO invoices (id, document_number, client_id, date, subtotal, tva_amount, timbre_fiscal, total_amount) "
      "VALUES (45, 'FC-00045', 1, '2024-05-02', 90, 17.1, 1, 108.1)"};
  for (int line = 1; line <= kInvoiceLines; ++line) {
    const std::string id = std::to_string(line);
    const std::string name =
        line % 5 == 0 ? "Désignation très longue qui passe sur deux lignes du tableau, article " + id : "Article " + id;
    statements.push_back("INSERT INTO products (id, name, barcode, buy_price, sell_price) VALUES (" + id + ", '" +
                         name + "', 'B" + std::to_string(1000 + line) + "', 1, 2)");
    statements.push_back(
        "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total, tva_rate) VALUES (45, " + id +
        ", 1, 2, 2, 19)");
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

// The preview's sheets as the PDF's are read: each line code's box in points from the sheet's top
// edge, the page's own top (the print HTML's 3 mm margin) added.
constexpr const char* kPreviewCodes = R"js(
  const pages = [...document.querySelectorAll('[data-testid="print-area"] [data-testid="print-page"]')];
  const toPt = 0.75;
  return JSON.stringify(pages.map((page) => {
    const box = page.getBoundingClientRect();
    const scale = box.width / page.offsetWidth;
    const words = [];
    const walker = document.createTreeWalker(page, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      if (!/^B\d{4}$/.test(text)) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      const rect = range.getBoundingClientRect();
      const top = ((rect.top - box.top) / scale - page.clientTop) * toPt;
      words.push({ text, top, bottom: top + (rect.height / scale) * toPt });
    }
    return words;
  }));
)js";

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

}  // namespace

TEST(WindowPrint, AMultiPageInvoiceOfTheApplicationPrintsAsItsPreviewShowsItAndItsPdfHoldsIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  TempDir folder;
  const auto printed_file = folder.path() / "printed.pdf";
  const auto saved_file = folder.path() / "facture.pdf";
  const auto script = folder.path() / "dialogs.json";
  std::ofstream(script) << nlohmann::json::array({{{"dialog", "save"}, {"answer", saved_file.string()}}}).dump();

  std::string preview;
  const WindowRun run = run_window(
      [&](webshell::App& app) {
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
        ASSERT_NO_FATAL_FAILURE(seed_invoice(app));
        // The sales group of the sidebar opened, if it is not, and its invoices' entry.
        ASSERT_TRUE(
            until_page_answers(app,
                               "const group = [...document.querySelectorAll('button[aria-expanded=\"false\"]')]"
                               ".find((b) => b.textContent.trim() === 'Vente'); group?.click(); return 'done';"));
        ASSERT_TRUE(until_page_answers(app, click_script("button", "Facture client")));
        ASSERT_TRUE(until_page_answers(
            app,
            "const row = [...document.querySelectorAll('tr')].find((r) => r.textContent.includes('FC-00045'));"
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
        preview = in_page(app, kPreviewCodes).value_or("");
      },
      {{webshell::kPrintOutputVariable, printed_file.string()}, {"VELMORA_DIALOG_SCRIPT", script.string()}});
  unsetenv(webshell::kPrintOutputVariable);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_FALSE(preview.empty()) << run.err;

  const auto printed = read_sheets(printed_file);
  const auto saved = read_sheets(saved_file);
  const auto shown = nlohmann::json::parse(preview);
  const std::size_t preview_pages = shown.size();
  ASSERT_GT(preview_pages, 1u) << preview;
  EXPECT_EQ(saved.size(), preview_pages);
  expect_printed_as_converted(printed, saved);

  // The lines the preview shows on each page, where it shows them and as high: the same on the sheets
  // of both. The PDF is laid out by Chromium, the preview by WebKitGTK; each line within a point of
  // where the preview has it, down to the page's last, so that both engines give the document's
  // lines the same heights (a fraction of a pixel per text line, rounded by one engine and not the
  // other, adds up to several points over a page), and browser mode, which measures the page split
  // in Chromium, splits it as the window does.
  for (const auto& sheets : {printed, saved}) {
    const auto codes = line_codes(sheets);
    ASSERT_EQ(codes.size(), preview_pages);
    for (std::size_t page = 0; page < preview_pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      ASSERT_EQ(codes[page].size(), shown[page].size()) << preview;
      for (std::size_t line = 0; line < codes[page].size(); ++line) {
        const auto& word = codes[page][line];
        const auto& seen = shown[page][line];
        ASSERT_EQ(word.text, seen["text"].get<std::string>());
        const double top = seen["top"].get<double>() + kMarginPt,
                     height = seen["bottom"].get<double>() - seen["top"].get<double>();
        EXPECT_NEAR(word.y_min, top, 1.0) << word.text;
        EXPECT_NEAR((word.y_max - word.y_min) / height, 1.0, 0.03) << word.text;
      }
    }
  }

  // Real text in both, its figures findable.
  for (const auto& file : {printed_file, saved_file}) {
    SCOPED_TRACE(file.filename().string());
    const auto fonts = run_process({"/usr/bin/pdffonts", file.string()}).out;
    EXPECT_EQ(fonts.find("Type 3"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
    const auto text = run_process({"/usr/bin/pdftotext", "-layout", file.string(), "-"}).out;
    for (const char* figure : {"Total HT : +90\\.000", "B1045", "Total TTC : +108\\.100"})
      EXPECT_TRUE(std::regex_search(text, std::regex(figure))) << figure << "\n" << text;
  }
}
