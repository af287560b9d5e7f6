package java.io;

import java.nio.charset.Charset;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CodingErrorAction;
import sun.nio.cs.HistoricalNames;
import sun.nio.cs.StreamEncoder;

/**
 * Encodes characters onto an output stream through a charset's encoder (the default charset
 * unless one is named). The bytes collect in an 8192-byte buffer that is written out when
 * full, on flush and on close; a surrogate pair split across two writes is encoded whole.
 * Malformed input and unmappable characters are replaced, unless the caller gives an encoder
 * of its own.
 */
public class OutputStreamWriter extends Writer {
  private final StreamEncoder se;

  public OutputStreamWriter(OutputStream out, String charsetName)
      throws UnsupportedEncodingException {
    super(out);
    if (charsetName == null) {
      throw new NullPointerException("charsetName");
    }
    this.se = new StreamEncoder(out, replacing(Encodings.lookup(charsetName)));
  }

  public OutputStreamWriter(OutputStream out) {
    super(out);
    this.se = new StreamEncoder(out, replacing(Charset.defaultCharset()));
  }

  public OutputStreamWriter(OutputStream out, Charset cs) {
    super(out);
    if (cs == null) {
      throw new NullPointerException("charset");
    }
    this.se = new StreamEncoder(out, replacing(cs));
  }

  public OutputStreamWriter(OutputStream out, CharsetEncoder enc) {
    super(out);
    if (enc == null) {
      throw new NullPointerException("charset encoder");
    }
    this.se = new StreamEncoder(out, enc);
  }

  private static CharsetEncoder replacing(Charset cs) {
    return cs.newEncoder().onMalformedInput(CodingErrorAction.REPLACE)
        .onUnmappableCharacter(CodingErrorAction.REPLACE);
  }

  public String getEncoding() {
    return se.isOpen() ? HistoricalNames.of(se.encoder().charset()) : null;
  }

  @Override
  public void write(int c) throws IOException {
    write(new char[] {(char) c}, 0, 1);
  }

  @Override
  public void write(char[] cbuf, int off, int len) throws IOException {
    synchronized (lock) {
      se.write(cbuf, off, len);
    }
  }

  @Override
  public void write(String str, int off, int len) throws IOException {
    synchronized (lock) {
      se.write(str, off, len);
    }
  }

  void flushBuffer() throws IOException {
    synchronized (lock) {
      se.flushBuffer();
    }
  }

  @Override
  public void flush() throws IOException {
    synchronized (lock) {
      se.flush();
    }
  }

  @Override
  public void close() throws IOException {
    synchronized (lock) {
      se.close();
    }
  }
}
