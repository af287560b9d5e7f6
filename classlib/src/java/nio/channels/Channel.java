package java.nio.channels;

import java.io.Closeable;
import java.io.IOException;

/** A connection to an entity that does I/O: open until closed. */
public interface Channel extends Closeable {
  boolean isOpen();

  @Override
  void close() throws IOException;
}
