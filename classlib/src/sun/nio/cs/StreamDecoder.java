package sun.nio.cs;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CoderResult;

/**
 * Reads chars from a byte stream through a charset decoder, 8192 bytes at a time. A read that
 * has some chars returns them rather than wait for more bytes; a single-char read keeps the
 * second half of a surrogate pair for the next read. Not synchronized: its reader locks.
 */
public final class StreamDecoder {
  private static final int BYTE_BUFFER_SIZE = 8192;

  private InputStream in;
  private final CharsetDecoder decoder;
  private final ByteBuffer bytes;
  private boolean endOfInput;
  private boolean flushed;
  private boolean haveLeftover;
  private char leftover;

  public StreamDecoder(InputStream in, CharsetDecoder decoder) {
    this.in = in;
    this.decoder = decoder;
    this.bytes = ByteBuffer.allocate(BYTE_BUFFER_SIZE);
    bytes.flip();
  }

  public CharsetDecoder decoder() {
    return decoder;
  }

  public boolean isOpen() {
    return in != null;
  }

  private void ensureOpen() throws IOException {
    if (in == null) {
      throw new IOException("Stream closed");
    }
  }

  public int read() throws IOException {
    ensureOpen();
    if (haveLeftover) {
      haveLeftover = false;
      return leftover;
    }
    char[] two = new char[2];
    int n = decode(two, 0, 2);
    if (n <= 0) {
      return -1;
    }
    if (n == 2) {
      leftover = two[1];
      haveLeftover = true;
    }
    return two[0];
  }

  public int read(char[] cbuf, int off, int len) throws IOException {
    ensureOpen();
    if (off < 0 || off > cbuf.length || len < 0 || off + len > cbuf.length || off + len < 0) {
      throw new IndexOutOfBoundsException();
    }
    if (len == 0) {
      return 0;
    }
    int n = 0;
    if (haveLeftover) {
      cbuf[off++] = leftover;
      haveLeftover = false;
      len--;
      n = 1;
      if (len == 0 || !ready()) {
        return n;
      }
    }
    if (len == 1) {
      int c = read();
      if (c < 0) {
        return n == 0 ? -1 : n;
      }
      cbuf[off] = (char) c;
      return n + 1;
    }
    int m = decode(cbuf, off, len);
    if (m < 0) {
      return n == 0 ? -1 : n;
    }
    return n + m;
  }

  /** Decodes into cbuf[off, off + len); -1 once the input and the decoder are done. */
  private int decode(char[] cbuf, int off, int len) throws IOException {
    if (flushed) {
      return -1;
    }
    CharBuffer out = CharBuffer.wrap(cbuf, off, len);
    while (true) {
      CoderResult cr = decoder.decode(bytes, out, endOfInput);
      if (cr.isUnderflow()) {
        if (endOfInput) {
          cr = decoder.flush(out);
          if (cr.isOverflow()) {
            break;
          }
          if (cr.isError()) {
            cr.throwException();
          }
          flushed = true;
          break;
        }
        if (!out.hasRemaining()) {
          break;
        }
        if (out.position() > off && in.available() <= 0) {
          break;
        }
        if (fill() < 0) {
          endOfInput = true;
        }
        continue;
      }
      if (cr.isOverflow()) {
        break;
      }
      cr.throwException();
    }
    int n = out.position() - off;
    return n == 0 && flushed ? -1 : n;
  }

  /** Reads more bytes after the undecoded ones; the count, -1 at the end of the stream. */
  private int fill() throws IOException {
    bytes.compact();
    try {
      int pos = bytes.position();
      int n = in.read(bytes.array(), bytes.arrayOffset() + pos, bytes.remaining());
      if (n > 0) {
        bytes.position(pos + n);
      }
      return n;
    } finally {
      bytes.flip();
    }
  }

  public boolean ready() throws IOException {
    ensureOpen();
    return haveLeftover || bytes.hasRemaining() || in.available() > 0;
  }

  public void close() throws IOException {
    if (in == null) {
      return;
    }
    try {
      in.close();
    } finally {
      in = null;
    }
  }
}
