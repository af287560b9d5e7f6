package java.nio.channels;

import java.io.IOException;

/** A channel that an interrupt of a thread blocked in it closes. */
public interface InterruptibleChannel extends Channel {
  @Override
  void close() throws IOException;
}
