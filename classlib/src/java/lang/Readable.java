package java.lang;

import java.io.IOException;

/** A source of characters, read into a char buffer. */
public interface Readable {
  /** Reads chars into cb; the count read, or -1 at the end of the source. */
  int read(java.nio.CharBuffer cb) throws IOException;
}
