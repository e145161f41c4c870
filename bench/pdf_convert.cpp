// Benchmark helper: converts one HTML file with print_html_to_pdf, writes the PDF and prints the
// conversion time in milliseconds. Usage: pdf_convert IN.html OUT.pdf
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

#include "src/lib/pdf/pdf.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pdf_convert IN.html OUT.pdf\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream html;
  html << in.rdbuf();
  const auto started = std::chrono::steady_clock::now();
  auto result = velmora::pdf::print_html_to_pdf(html.str());
  const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
  if (auto* failure = std::get_if<velmora::pdf::PdfFailure>(&result)) {
    std::cerr << failure->message << "\n";
    return 1;
  }
  std::ofstream(argv[2], std::ios::binary) << std::get<std::string>(result);
  std::cout << elapsed.count() << "\n";
  return 0;
}
