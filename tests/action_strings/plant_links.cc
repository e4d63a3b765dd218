// Preloaded into slu_action_strings by a test: before every command that
// the program hands to the shell, plants a symbolic link to the file named
// by PLANT_LINK_TO at each temporary name that is free, as another user
// could in a folder where everyone may create files (but not remove those
// of others). A program that leaves a temporary name free until the shell's
// redirection has it written through the link.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

extern "C" int system(const char *command) {
  if (const char *target = std::getenv("PLANT_LINK_TO")) {
    for (const char *name : {"temp.tmp", "temp.fst", "temp.fst.txt"}) symlink(target, name);
  }
  using System = int (*)(const char *);
  static const System real = reinterpret_cast<System>(dlsym(RTLD_NEXT, "system"));
  return real(command);
}
