// How qrun turns its command line into the kernel's start-up options: the
// option vector handed to VRS_SetStartupOptions, the main class and the
// program arguments handed to VR_EntryPoint.
#pragma once

#include <string>
#include <vector>

namespace qvm::launcher {

struct Translation {
  enum class Outcome {
    kRun,           // start the runtime
    kUsage,         // print the usage text, exit 1
    kUnrecognized,  // print "Unrecognized option: %s", exit 1
    kJarError,      // print the message (a -jar file that cannot run), exit 1
  };
  Outcome outcome = Outcome::kUsage;
  // The option vector, in the order given ("-Djava.class.path=..." for
  // -cp/-classpath, and "-Djava.class.path=." when neither -cp nor a
  // non-empty CLASSPATH gives one; with -jar "-Djava.class.path=FILE" last,
  // -cp dropped).
  std::vector<std::string> options;
  // The main class as given (empty with -version or -showversion alone).
  std::string mainClass;
  std::vector<std::string> programArguments;
  // The jar of -jar FILE (empty without -jar): the class path is the jar
  // alone and the main class its manifest's Main-Class (resolveJarMainClass).
  std::string jarFile;
  // The text to print before exiting (the usage's first line names the
  // problem, or the unrecognized option's message).
  std::string message;
};

// True for the options the kernel's option parser interprets ("-D..." and
// the virtual-machine options), which qrun passes on verbatim.
bool isKernelOption(const std::string& option);

// argv[0] is the program name. classpathEnvironment is CLASSPATH's value,
// or null when it is unset.
Translation translateArguments(int argc, const char* const* argv, const char* classpathEnvironment);

// A class path with each "*" or "dir/*" entry replaced by the directory's
// files ending in ".jar" or ".JAR" (directory order; an entry that names no
// jar, the directory missing or empty, stays as it is), as java's launcher
// expands them.
std::string expandClassPathWildcards(const std::string& path);

// For -jar: reads the jar's Main-Class into mainClass; on failure the
// outcome becomes kJarError with java's text in message.
void resolveJarMainClass(Translation& t);

// The usage text, ending with a line feed.
const char* usageText();

}  // namespace qvm::launcher
