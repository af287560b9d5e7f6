package sun.misc;

import java.io.Console;

/** What java.lang reaches in java.io's internals: the console of a terminal session. */
public interface JavaIOAccess {
  /** The console when standard input and output are both terminals, else null. */
  Console console();
}
