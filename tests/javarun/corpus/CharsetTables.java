import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.Reader;
import java.io.Writer;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.Charset;
import java.nio.charset.CharsetDecoder;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CoderResult;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.util.Random;
import java.util.TreeSet;
import java.util.zip.CRC32;

/**
 * The charsets over seeded inputs: per charset, byte strings decoded with REPORT (every
 * result and input position) and with REPLACE (Charset.decode, String, an InputStreamReader
 * fed one byte per read), and char strings with lone surrogates encoded likewise (String,
 * OutputStreamWriter in pieces). Prints the first cases and a CRC of all of them; then the
 * Charset and coder API: names, aliases, look-up errors, replacements, states and results.
 * Arguments: seed, count of cases per charset and direction.
 */
public class CharsetTables {
  static final String[] NAMES = {"UTF-8", "US-ASCII", "ISO-8859-1", "UTF-16", "UTF-16BE",
      "UTF-16LE", "x-UTF-16LE-BOM", "UTF-32", "UTF-32BE", "UTF-32LE", "X-UTF-32BE-BOM",
      "X-UTF-32LE-BOM"};
  static final int[] BYTE_POOL = {0x00, 0x41, 0x7f, 0x80, 0x8f, 0x90, 0xa0, 0xbf, 0xc0, 0xc2,
      0xdf, 0xd8, 0xdc, 0xe0, 0xe2, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xfe, 0xff, 0x01, 0x10, 0x11};
  static final char[] CHAR_POOL = {'a', 'Z', '\u007f', '\u0080', '\u00e9', '\u00ff', '\u0100',
      '\u07ff', '\u0800', '\u20ac', '\ufeff', '\ufffd', '\uffff', '\ud800', '\udbff', '\udc00',
      '\udfff', '\ud83d', '\ude00'};

  /** One byte per read, as a slow source splits sequences. */
  static final class Trickle extends InputStream {
    private final byte[] data;
    private int at;

    Trickle(byte[] data) {
      this.data = data;
    }

    @Override
    public int read() {
      return at < data.length ? data[at++] & 0xff : -1;
    }

    @Override
    public int read(byte[] b, int off, int len) {
      if (len == 0) {
        return 0;
      }
      int c = read();
      if (c < 0) {
        return -1;
      }
      b[off] = (byte) c;
      return 1;
    }
  }

  static String hex(byte[] b, int n) {
    StringBuilder sb = new StringBuilder();
    for (int i = 0; i < n; i++) {
      sb.append(String.format("%02x", b[i] & 0xff));
    }
    return sb.toString();
  }

  static String units(CharSequence s) {
    StringBuilder sb = new StringBuilder();
    for (int i = 0; i < s.length(); i++) {
      sb.append(String.format("%04x.", (int) s.charAt(i)));
    }
    return sb.toString();
  }

  static String reportDecode(Charset cs, byte[] in) {
    CharsetDecoder d = cs.newDecoder();
    ByteBuffer bb = ByteBuffer.wrap(in);
    CharBuffer cb = CharBuffer.allocate(in.length + 1);
    StringBuilder sb = new StringBuilder();
    while (true) {
      CoderResult r = d.decode(bb, cb, true);
      sb.append(r).append('@').append(bb.position()).append(' ');
      if (!r.isError()) {
        break;
      }
      bb.position(bb.position() + r.length());
    }
    sb.append(d.flush(cb)).append(' ');
    cb.flip();
    return sb.append(units(cb)).toString();
  }

  static String reportEncode(Charset cs, String s) {
    CharsetEncoder e = cs.newEncoder();
    CharBuffer cb = CharBuffer.wrap(s);
    ByteBuffer bb = ByteBuffer.allocate(s.length() * 8 + 8);
    StringBuilder sb = new StringBuilder();
    while (true) {
      CoderResult r = e.encode(cb, bb, true);
      sb.append(r).append('@').append(cb.position()).append(' ');
      if (!r.isError()) {
        break;
      }
      cb.position(cb.position() + r.length());
    }
    sb.append(e.flush(bb)).append(' ');
    return sb.append(hex(bb.array(), bb.position())).toString();
  }

  static String readAll(Reader r) throws Exception {
    StringBuilder sb = new StringBuilder();
    char[] buf = new char[3];
    while (true) {
      int c = r.read();
      if (c < 0) {
        break;
      }
      sb.append((char) c);
      int n = r.read(buf, 0, buf.length);
      if (n < 0) {
        break;
      }
      sb.append(buf, 0, n);
    }
    return sb.toString();
  }

  public static void main(String[] args) throws Exception {
    long seed = Long.parseLong(args[0]);
    int count = Integer.parseInt(args[1]);
    for (String name : NAMES) {
      Charset cs = Charset.forName(name);
      Random rnd = new Random(seed ^ name.hashCode());
      CRC32 crc = new CRC32();
      int shown = 0;
      for (int i = 0; i < count; i++) {
        byte[] in = new byte[rnd.nextInt(13)];
        for (int k = 0; k < in.length; k++) {
          in[k] = (byte) (rnd.nextInt(4) == 0 ? rnd.nextInt(256)
              : BYTE_POOL[rnd.nextInt(BYTE_POOL.length)]);
        }
        String line = hex(in, in.length) + " | " + reportDecode(cs, in) + " | "
            + units(cs.decode(ByteBuffer.wrap(in))) + " | " + units(new String(in, cs)) + " | "
            + units(readAll(new InputStreamReader(new Trickle(in), cs)));
        crc.update(line.getBytes(StandardCharsets.UTF_8));
        if (shown++ < 12) {
          System.out.println(name + " dec " + line);
        }
      }
      System.out.println(name + " decode crc " + Long.toHexString(crc.getValue()));
      crc.reset();
      shown = 0;
      for (int i = 0; i < count; i++) {
        char[] chars = new char[rnd.nextInt(7)];
        for (int k = 0; k < chars.length; k++) {
          chars[k] = CHAR_POOL[rnd.nextInt(CHAR_POOL.length)];
        }
        String s = new String(chars);
        byte[] viaString = s.getBytes(cs);
        ByteArrayOutputStream bos = new ByteArrayOutputStream();
        Writer w = new OutputStreamWriter(bos, cs);
        for (int k = 0; k < chars.length; k += 2) {
          w.write(chars, k, Math.min(2, chars.length - k));
        }
        w.close();
        byte[] viaWriter = bos.toByteArray();
        ByteBuffer viaCharset = cs.encode(s);
        String line = units(s) + " | " + reportEncode(cs, s) + " | "
            + hex(viaString, viaString.length) + " | " + hex(viaWriter, viaWriter.length) + " | "
            + hex(viaCharset.array(), viaCharset.limit()) + " | "
            + cs.newEncoder().canEncode(s) + " " + cs.newEncoder().canEncode(chars.length > 0
            ? chars[0] : 'a');
        crc.update(line.getBytes(StandardCharsets.UTF_8));
        if (shown++ < 12) {
          System.out.println(name + " enc " + line);
        }
      }
      System.out.println(name + " encode crc " + Long.toHexString(crc.getValue()));
    }
    api();
  }

  static void api() throws Exception {
    for (String name : NAMES) {
      Charset cs = Charset.forName(name);
      CharsetDecoder d = cs.newDecoder();
      CharsetEncoder e = cs.newEncoder();
      System.out.println(cs + " " + new TreeSet<String>(cs.aliases()) + " " + cs.isRegistered()
          + " " + cs.displayName() + " " + cs.canEncode() + " " + d.averageCharsPerByte() + " "
          + d.maxCharsPerByte() + " " + units(d.replacement()) + " " + e.averageBytesPerChar()
          + " " + e.maxBytesPerChar() + " " + hex(e.replacement(), e.replacement().length) + " "
          + d.malformedInputAction() + " " + e.unmappableCharacterAction() + " "
          + cs.contains(StandardCharsets.US_ASCII) + " " + cs.contains(StandardCharsets.UTF_8)
          + " " + new InputStreamReader(new ByteArrayInputStream(new byte[0]), cs).getEncoding()
          + " " + new OutputStreamWriter(new ByteArrayOutputStream(), cs).getEncoding());
    }
    String[] lookups = {"utf8", "UTF-8", "Latin1", "l1", "646", "UnicodeBig", "unicode", "UTF32",
        "nope", "bad name!", "", "-x", "a+b", "x.y:z_w", "UTF_32LE_BOM", "ISO-10646-UCS-2"};
    for (String n : lookups) {
      try {
        System.out.println("lookup " + n + ": " + Charset.isSupported(n) + " "
            + Charset.forName(n));
      } catch (IllegalArgumentException x) {
        System.out.println("lookup " + n + ": " + x);
      }
      try {
        System.out.println("getBytes " + n + ": " + "é".getBytes(n).length);
      } catch (Exception x) {
        System.out.println("getBytes " + n + ": " + x);
      }
    }
    try {
      Charset.forName(null);
    } catch (IllegalArgumentException x) {
      System.out.println("forName(null): " + x);
    }
    System.out.println(Charset.forName("UTF-8").equals(StandardCharsets.UTF_8) + " "
        + Charset.forName("utf-16").compareTo(Charset.forName("UTF-8")) + " "
        + Charset.forName("utf-16").hashCode() + " "
        + Charset.availableCharsets().containsKey("utf-8"));
    CharsetDecoder d = StandardCharsets.UTF_8.newDecoder();
    String[] bad = {null, "", "ab"};
    for (String r : bad) {
      try {
        d.replaceWith(r);
      } catch (IllegalArgumentException x) {
        System.out.println("replaceWith " + r + ": " + x.getMessage());
      }
    }
    CharsetEncoder ascii = StandardCharsets.US_ASCII.newEncoder();
    byte[][] repls = {{(byte) 0x80}, {1, 2}, {(byte) '!'}};
    for (byte[] r : repls) {
      try {
        ascii.replaceWith(r);
        System.out.println("ascii replaceWith " + hex(r, r.length) + ": "
            + hex(ascii.replacement(), ascii.replacement().length));
      } catch (IllegalArgumentException x) {
        System.out.println("ascii replaceWith " + hex(r, r.length) + ": " + x.getMessage());
      }
    }
    System.out.println(hex(ascii.onUnmappableCharacter(CodingErrorAction.REPLACE)
        .encode(CharBuffer.wrap("a\u00e9b")).array(), 3));
    try {
      ascii.reset().onUnmappableCharacter(CodingErrorAction.REPORT)
          .encode(CharBuffer.wrap("ab\u00e9"));
    } catch (CharacterCodingException x) {
      System.out.println("report: " + x);
    }
    try {
      StandardCharsets.UTF_8.newDecoder().decode(ByteBuffer.wrap(new byte[] {0x41,
          (byte) 0xc3}));
    } catch (CharacterCodingException x) {
      System.out.println("report: " + x + " " + x.getMessage());
    }
    System.out.println(units(StandardCharsets.UTF_8.newDecoder()
        .onMalformedInput(CodingErrorAction.IGNORE)
        .decode(ByteBuffer.wrap(new byte[] {0x41, (byte) 0xff, 0x42}))));
    CharsetDecoder s = StandardCharsets.UTF_8.newDecoder();
    CharBuffer out = CharBuffer.allocate(4);
    s.decode(ByteBuffer.wrap(new byte[] {0x41}), out, true);
    try {
      s.decode(ByteBuffer.wrap(new byte[] {0x41}), out, false);
    } catch (IllegalStateException x) {
      System.out.println("state: " + x.getMessage());
    }
    System.out.println(s.flush(out) + " " + s.flush(out));
    try {
      s.decode(ByteBuffer.wrap(new byte[] {0x41}), out, true);
    } catch (IllegalStateException x) {
      System.out.println("state: " + x.getMessage());
    }
    try {
      StandardCharsets.UTF_8.newEncoder().flush(ByteBuffer.allocate(1));
    } catch (IllegalStateException x) {
      System.out.println("state: " + x.getMessage());
    }
    CoderResult m = CoderResult.malformedForLength(3);
    System.out.println(m + " " + CoderResult.unmappableForLength(2) + " " + m.isError() + " "
        + (m == CoderResult.malformedForLength(3)) + " " + CoderResult.UNDERFLOW + " "
        + CoderResult.OVERFLOW.isOverflow());
    try {
      CoderResult.UNDERFLOW.length();
    } catch (UnsupportedOperationException x) {
      System.out.println("length: " + x);
    }
    try {
      CoderResult.malformedForLength(0);
    } catch (IllegalArgumentException x) {
      System.out.println("length 0: " + x.getMessage());
    }
    CoderResult[] results = {CoderResult.UNDERFLOW, CoderResult.OVERFLOW, m,
        CoderResult.unmappableForLength(1)};
    for (CoderResult r : results) {
      try {
        r.throwException();
      } catch (Exception x) {
        System.out.println("throw " + r + ": " + x);
      }
    }
    System.out.println(CodingErrorAction.IGNORE + " " + CodingErrorAction.REPLACE + " "
        + CodingErrorAction.REPORT);
    ByteBuffer direct = ByteBuffer.allocateDirect(8);
    direct.put("h\u00e9!".getBytes(StandardCharsets.UTF_8)).flip();
    System.out.println(StandardCharsets.UTF_8.decode(direct) + " "
        + units(StandardCharsets.UTF_16LE.decode(StandardCharsets.UTF_16LE.encode("\ud83d\ude00"))));
  }
}
