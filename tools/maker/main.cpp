/*
 * Passes the arguments after the program's name to MakeCommand::Run and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/maker/make_command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tesserae::MakeCommand::Run(args, std::cout, std::cerr);
}
