package java.util.jar;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.util.HashMap;
import java.util.Map;

/**
 * A jar's manifest: the main attributes and the attributes of named entries. Read and written
 * in its text form: header lines of at most 72 bytes ("name: value", longer ones continued on
 * lines that start with a space), sections ended by an empty line, entry sections headed by
 * "Name: ", text in UTF-8.
 */
public class Manifest implements Cloneable {
  /** The longest line the reader takes, without its end. */
  private static final int MAX_LINE = 511;
  private static final int LINE_BYTES = 72;

  private final Attributes attr = new Attributes();
  private final Map<String, Attributes> entries = new HashMap<>();

  public Manifest() {}

  public Manifest(InputStream is) throws IOException {
    read(is);
  }

  /** A copy: new main attributes; the entries' Attributes are shared with the original. */
  public Manifest(Manifest man) {
    attr.putAll(man.getMainAttributes());
    entries.putAll(man.getEntries());
  }

  public Attributes getMainAttributes() {
    return attr;
  }

  public Map<String, Attributes> getEntries() {
    return entries;
  }

  public Attributes getAttributes(String name) {
    return getEntries().get(name);
  }

  public void clear() {
    attr.clear();
    entries.clear();
  }

  public void write(OutputStream out) throws IOException {
    attr.writeMain(out);
    for (Map.Entry<String, Attributes> e : entries.entrySet()) {
      writeHeader(out, "Name", e.getKey());
      e.getValue().writeSection(out, null);
    }
    out.flush();
  }

  /**
   * Writes "name: value" in UTF-8, broken into lines of at most 72 bytes (the break may fall
   * inside a character's bytes, as java breaks them).
   */
  static void writeHeader(OutputStream out, String name, String value) throws IOException {
    byte[] bytes = (name + ": " + (value == null ? "null" : value)).getBytes("UTF-8");
    int start = 0;
    int room = LINE_BYTES;
    while (bytes.length - start > room) {
      out.write(bytes, start, room);
      writeLineEnd(out);
      out.write(' ');
      start += room;
      room = LINE_BYTES - 1;
    }
    out.write(bytes, start, bytes.length - start);
    writeLineEnd(out);
  }

  static void writeLineEnd(OutputStream out) throws IOException {
    out.write('\r');
    out.write('\n');
  }

  static String utf8(byte[] bytes) throws IOException {
    return new String(bytes, "UTF-8");
  }

  static String at(int line) {
    return " (line " + line + ")";
  }

  /**
   * Adds the manifest's main attributes and entries to this one's (the attributes of an entry
   * named again join its earlier ones).
   */
  public void read(InputStream is) throws IOException {
    LineReader in = new LineReader(is);
    attr.readSection(in);
    byte[] line;
    while ((line = in.readLine()) != null) {
      if (line.length == 0) {
        continue;
      }
      if (!isNameHeader(line)) {
        throw new IOException("invalid manifest format" + at(in.lineNumber()));
      }
      ByteArrayOutputStream name = new ByteArrayOutputStream();
      name.write(line, 6, line.length - 6);
      while (in.peek() == ' ') {
        line = in.readLine();
        if (line == null) {
          break;
        }
        name.write(line, 1, line.length - 1);
      }
      String entry = utf8(name.toByteArray());
      Attributes attributes = entries.get(entry);
      if (attributes == null) {
        attributes = new Attributes();
        entries.put(entry, attributes);
      }
      attributes.readSection(in);
    }
  }

  private static boolean isNameHeader(byte[] line) {
    return line.length >= 6 && (line[0] | 0x20) == 'n' && (line[1] | 0x20) == 'a'
        && (line[2] | 0x20) == 'm' && (line[3] | 0x20) == 'e' && line[4] == ':'
        && line[5] == ' ';
  }

  @Override
  public boolean equals(Object o) {
    if (!(o instanceof Manifest)) {
      return false;
    }
    Manifest m = (Manifest) o;
    return attr.equals(m.getMainAttributes()) && entries.equals(m.getEntries());
  }

  @Override
  public int hashCode() {
    return attr.hashCode() + entries.hashCode();
  }

  @Override
  public Object clone() {
    return new Manifest(this);
  }

  /**
   * The lines of a manifest: each ends at "\r\n", "\r" or "\n"; a last line without its end
   * is not read. IOException "line too long" past 511 bytes.
   */
  static final class LineReader {
    private final InputStream in;
    private final byte[] buffer = new byte[8192];
    private int position;
    private int limit;
    private int lineNumber;

    LineReader(InputStream in) {
      this.in = in;
    }

    int lineNumber() {
      return lineNumber;
    }

    private boolean fill() throws IOException {
      if (position < limit) {
        return true;
      }
      int n = in.read(buffer, 0, buffer.length);
      if (n <= 0) {
        return false;
      }
      position = 0;
      limit = n;
      return true;
    }

    /** The next byte without taking it, or -1 at the end. */
    int peek() throws IOException {
      return fill() ? buffer[position] & 0xff : -1;
    }

    /** The next line's bytes without its end, or null at the end of the input. */
    byte[] readLine() throws IOException {
      ByteArrayOutputStream line = new ByteArrayOutputStream();
      int number = lineNumber + 1;
      while (fill()) {
        int b = buffer[position++] & 0xff;
        if (b == '\n' || b == '\r') {
          if (b == '\r' && fill() && buffer[position] == '\n') {
            position++;
          }
          lineNumber = number;
          return line.toByteArray();
        }
        if (line.size() == MAX_LINE) {
          throw new IOException("line too long" + at(number));
        }
        line.write(b);
      }
      return null;
    }
  }
}
