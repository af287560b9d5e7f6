package java.io;

import java.nio.charset.Charset;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CodingErrorAction;
import sun.nio.cs.HistoricalNames;
import sun.nio.cs.StreamDecoder;

/**
 * Decodes the bytes of an input stream into characters through a charset's decoder (the
 * default charset unless one is named). Malformed input and unmappable characters are
 * replaced, unless the caller gives a decoder of its own.
 */
public class InputStreamReader extends Reader {
  private final StreamDecoder sd;

  public InputStreamReader(InputStream in) {
    super(in);
    this.sd = new StreamDecoder(in, replacing(Charset.defaultCharset()));
  }

  public InputStreamReader(InputStream in, String charsetName)
      throws UnsupportedEncodingException {
    super(in);
    if (charsetName == null) {
      throw new NullPointerException("charsetName");
    }
    this.sd = new StreamDecoder(in, replacing(Encodings.lookup(charsetName)));
  }

  public InputStreamReader(InputStream in, Charset cs) {
    super(in);
    if (cs == null) {
      throw new NullPointerException("charset");
    }
    this.sd = new StreamDecoder(in, replacing(cs));
  }

  public InputStreamReader(InputStream in, CharsetDecoder dec) {
    super(in);
    if (dec == null) {
      throw new NullPointerException("charset decoder");
    }
    this.sd = new StreamDecoder(in, dec);
  }

  private static CharsetDecoder replacing(Charset cs) {
    return cs.newDecoder().onMalformedInput(CodingErrorAction.REPLACE)
        .onUnmappableCharacter(CodingErrorAction.REPLACE);
  }

  public String getEncoding() {
    return sd.isOpen() ? HistoricalNames.of(sd.decoder().charset()) : null;
  }

  @Override
  public int read() throws IOException {
    synchronized (lock) {
      return sd.read();
    }
  }

  @Override
  public int read(char[] cbuf, int offset, int length) throws IOException {
    synchronized (lock) {
      return sd.read(cbuf, offset, length);
    }
  }

  @Override
  public boolean ready() throws IOException {
    synchronized (lock) {
      return sd.ready();
    }
  }

  @Override
  public void close() throws IOException {
    synchronized (lock) {
      sd.close();
    }
  }
}
