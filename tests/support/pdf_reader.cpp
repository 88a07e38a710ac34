/*
 * Reads a PDF from memory with string searches and regexes instead of a full parser, following the
 * order a reader would: header, last startxref, cross-reference table, objects, trailer, streams.
 * The table pass cuts the bytes into object bodies keyed by number, and the later checks work on
 * those bodies alone. The first broken rule sets the error and ends the reading, leaving in the
 * result whatever was gathered until then. Texts then searches the inflated page contents that a
 * reading left behind.
 */
#include "tests/support/pdf_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <map>
#include <regex>

namespace tesserae::testing {

namespace {

// Input is handed over once and output drained a buffer at a time. Truncated data ends the loop
// too: with no progress possible inflate returns Z_BUF_ERROR, so only a completed stream gives
// true.
bool Inflate(const std::string& in, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  char buf[65536];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

}  // namespace

std::vector<std::string> PdfFile::Texts(size_t page) const {
  std::vector<std::string> out;
  // A backslash is matched together with the character after it, so an escaped parenthesis does
  // not end the string. Escapes come back as written: (a\)b) Tj yields a\)b.
  static const std::regex shown(R"(\(((?:[^()\\]|\\.)*)\) Tj)");
  const std::string& s = pages.at(page);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), shown); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str());
  return out;
}

PdfFile ReadPdf(const std::vector<uint8_t>& bytes) {
  PdfFile f;
  const std::string s(bytes.begin(), bytes.end());
  auto fail = [&](const std::string& why) {
    f.error = why;
    return f;
  };
  if (s.rfind("%PDF-1.", 0) != 0) return fail("no header");
  const size_t sx = s.rfind("startxref\n");
  if (sx == std::string::npos || s.find("%%EOF", sx) == std::string::npos) return fail("no startxref or %%EOF");
  const size_t xref = std::strtoull(s.c_str() + sx + 10, nullptr, 10);
  if (s.compare(xref, 5, "xref\n") != 0) return fail("startxref does not point at the table");
  std::smatch m;
  std::string table = s.substr(xref, sx - xref);
  if (!std::regex_search(table, m, std::regex(R"(^xref\n0 (\d+)\n)"))) return fail("no table header");
  const size_t count = std::stoul(m[1]);
  std::map<size_t, std::string> objects;
  // The header's length leads to the first entry: "xref\n0 5\n" is 9 bytes, so entries begin at
  // xref + 9.
  size_t at = xref + m.length(0);
  for (size_t i = 0; i < count; ++i, at += 20) {
    const std::string entry = s.substr(at, 20);
    if (entry.size() != 20 || (entry[18] != ' ' && entry[18] != '\r')) return fail("a table entry is not 20 bytes");
    // Entry 0 heads the free list and has no object to land on.
    if (i == 0) continue;
    const size_t offset = std::stoull(entry.substr(0, 10));
    const std::string head = std::to_string(i) + " 0 obj\n";
    if (s.compare(offset, head.size(), head) != 0) return fail("entry " + std::to_string(i) + " misses its object");
    const size_t end = s.find("\nendobj", offset);
    if (end == std::string::npos) return fail("object " + std::to_string(i) + " does not end");
    objects[i] = s.substr(offset + head.size(), end - offset - head.size());
  }
  const std::string trailer = s.substr(at, sx - at);
  if (!std::regex_search(trailer, m, std::regex(R"(/Size (\d+) /Root (\d+) 0 R)")) || std::stoul(m[1]) != count)
    return fail("the trailer's size or root is wrong");
  // A root number absent from the table creates an empty body here, which fails the check.
  if (objects[std::stoul(m[2])].find("/Type /Catalog") == std::string::npos) return fail("the root is no catalog");
  for (auto& [number, body] : objects) {
    if (body.find("/Type /Pages") != std::string::npos && std::regex_search(body, m, std::regex(R"(/Count (\d+))")))
      f.declaredPages = std::stoi(m[1]);
    if (body.find("/Subtype /Image") != std::string::npos) ++f.images;
    const size_t st = body.find(">>\nstream\n");
    if (st == std::string::npos) continue;
    if (!std::regex_search(body, m, std::regex(R"(/Length (\d+))"))) return fail("a stream without a length");
    const size_t length = std::stoul(m[1]);
    const size_t data = st + 10;
    if (body.size() < data + length || body.compare(data + length, 10, "\nendstream") != 0)
      return fail("stream " + std::to_string(number) + "'s length is not its own");
    // Image streams have their length checked but are not pages; any other stream counts as one
    // page's content.
    if (body.find("/Subtype /Image") != std::string::npos) continue;
    std::string content = body.substr(data, length);
    if (body.find("/FlateDecode") != std::string::npos) {
      std::string plain;
      if (!Inflate(content, plain)) return fail("stream " + std::to_string(number) + " does not inflate");
      content = std::move(plain);
    }
    f.pages.push_back(std::move(content));
  }
  size_t pageObjects = 0;
  // The trailing space keeps "/Type /Pages" from matching.
  for (auto& [number, body] : objects)
    if (body.find("/Type /Page ") != std::string::npos) ++pageObjects;
  if (pageObjects != static_cast<size_t>(f.declaredPages) || f.pages.size() != pageObjects)
    return fail("the page tree counts " + std::to_string(f.declaredPages) + " pages, the file holds " +
                std::to_string(pageObjects));
  return f;
}

}  // namespace tesserae::testing
