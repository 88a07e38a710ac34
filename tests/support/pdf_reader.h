// Reads back the PDF files the game writes, checking their structure as a reader would
// need it: the cross-reference table's offsets land on their objects, the trailer
// names the catalog, each stream's length is its own, and the page tree counts its
// pages. The pages' contents come back inflated, for their text to be looked at.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tesserae::testing {

struct PdfFile {
  std::string error;               // empty when the structure holds
  int declaredPages = 0;           // the page tree's /Count
  std::vector<std::string> pages;  // each page's content, inflated, in file order
  int images = 0;
  // Every string shown on page `page` ("(12) Tj"), in order.
  std::vector<std::string> Texts(size_t page) const;
};

PdfFile ReadPdf(const std::vector<uint8_t>& bytes);

}  // namespace tesserae::testing
