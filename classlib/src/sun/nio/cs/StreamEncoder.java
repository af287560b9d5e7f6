package sun.nio.cs;

import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CoderResult;

/**
 * Writes chars onto a byte stream through a charset encoder. The bytes collect in an 8192-byte
 * buffer written out when full, on flush and on close; a high surrogate that ends one write
 * waits for the next. Not synchronized: its writer locks.
 */
public final class StreamEncoder {
  private static final int BYTE_BUFFER_SIZE = 8192;

  private OutputStream out;
  private final CharsetEncoder encoder;
  private final ByteBuffer bytes = ByteBuffer.allocate(BYTE_BUFFER_SIZE);
  private boolean haveLeftover;
  private char leftover;

  public StreamEncoder(OutputStream out, CharsetEncoder encoder) {
    this.out = out;
    this.encoder = encoder;
  }

  public CharsetEncoder encoder() {
    return encoder;
  }

  public boolean isOpen() {
    return out != null;
  }

  private void ensureOpen() throws IOException {
    if (out == null) {
      throw new IOException("Stream closed");
    }
  }

  public void write(char[] cbuf, int off, int len) throws IOException {
    ensureOpen();
    if (off < 0 || off > cbuf.length || len < 0 || off + len > cbuf.length || off + len < 0) {
      throw new IndexOutOfBoundsException();
    }
    if (len == 0) {
      return;
    }
    CharBuffer in;
    if (haveLeftover) {
      char[] joined = new char[len + 1];
      joined[0] = leftover;
      System.arraycopy(cbuf, off, joined, 1, len);
      haveLeftover = false;
      in = CharBuffer.wrap(joined);
    } else {
      in = CharBuffer.wrap(cbuf, off, len);
    }
    encode(in, false);
    if (in.remaining() == 1) {
      leftover = in.get();
      haveLeftover = true;
    }
  }

  public void write(String s, int off, int len) throws IOException {
    if (len < 0) {
      throw new IndexOutOfBoundsException();
    }
    char[] chars = new char[len];
    s.getChars(off, off + len, chars, 0);
    write(chars, 0, len);
  }

  /** Encodes as much of in as the encoder takes, writing out each buffer that fills. */
  private void encode(CharBuffer in, boolean endOfInput) throws IOException {
    while (true) {
      CoderResult cr = encoder.encode(in, bytes, endOfInput);
      if (cr.isUnderflow()) {
        return;
      }
      if (cr.isOverflow()) {
        writeBytes();
        continue;
      }
      cr.throwException();
    }
  }

  private void writeBytes() throws IOException {
    bytes.flip();
    int n = bytes.remaining();
    if (n > 0) {
      out.write(bytes.array(), bytes.arrayOffset() + bytes.position(), n);
    }
    bytes.clear();
  }

  /** Writes out the buffered bytes without flushing the stream. */
  public void flushBuffer() throws IOException {
    ensureOpen();
    writeBytes();
  }

  public void flush() throws IOException {
    flushBuffer();
    out.flush();
  }

  public void close() throws IOException {
    if (out == null) {
      return;
    }
    try {
      CharBuffer rest = CharBuffer.wrap(haveLeftover ? new char[] {leftover} : new char[0]);
      haveLeftover = false;
      encode(rest, true);
      while (true) {
        CoderResult cr = encoder.flush(bytes);
        if (cr.isUnderflow()) {
          break;
        }
        if (cr.isOverflow()) {
          writeBytes();
          continue;
        }
        cr.throwException();
      }
      writeBytes();
      out.flush();
    } finally {
      try {
        out.close();
      } finally {
        out = null;
      }
    }
  }
}
