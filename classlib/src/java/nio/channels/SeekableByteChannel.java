package java.nio.channels;

import java.io.IOException;
import java.nio.ByteBuffer;

/** A byte channel with a current position that can be moved, over an entity of a size. */
public interface SeekableByteChannel extends ByteChannel {
  @Override
  int read(ByteBuffer dst) throws IOException;

  @Override
  int write(ByteBuffer src) throws IOException;

  long position() throws IOException;

  SeekableByteChannel position(long newPosition) throws IOException;

  long size() throws IOException;

  SeekableByteChannel truncate(long size) throws IOException;
}
