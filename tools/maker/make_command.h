// tesserae-make: a photo in, a puzzle's colour and grey PNG pair out, made as the
// create screen makes it (CreateManager::MakeFramed), for catalogue authors.
//
//   tesserae-make PHOTO -o DIR [--grid N] [--colours K] [--style classic|smooth]
//                 [--dither none|ordered|diffusion] [--name NAME] [--catalogue FILE]
//
// Writes DIR/colorImage_NAME.png and DIR/grayImage_NAME.png (NAME defaults to the
// photo's file name without its extension). With --catalogue, the entry is added to
// (or replaces the one of that name in) FILE, a catalogue document as the catalogue
// server serves it, with URLs "{base}/…" relative to FILE's folder, which must hold
// DIR. Exit 0 on success; 2, with one line on stderr saying why, on bad input.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace tesserae {

class MakeCommand {
 public:
  static constexpr int kDefaultGrid = 40;  // the create screen's grid as it opens
  static constexpr int kMinGrid = 2;

  // `args` without the program's name.
  static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
  static const char* Usage();
};

}  // namespace tesserae
