package java.util;

import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.io.Reader;

/** String keys and values, with a second table of defaults and the properties text format. */
public class Properties extends Hashtable<Object, Object> {
  protected Properties defaults;

  public Properties() {
    this(null);
  }

  public Properties(Properties defaults) {
    this.defaults = defaults;
  }

  public synchronized Object setProperty(String key, String value) {
    return put(key, value);
  }

  public String getProperty(String key) {
    Object oval = super.get(key);
    String sval = (oval instanceof String) ? (String) oval : null;
    return ((sval == null) && (defaults != null)) ? defaults.getProperty(key) : sval;
  }

  public String getProperty(String key, String defaultValue) {
    String val = getProperty(key);
    return (val == null) ? defaultValue : val;
  }

  public Enumeration<?> propertyNames() {
    Hashtable<String, Object> h = new Hashtable<>();
    enumerate(h);
    return h.keys();
  }

  public Set<String> stringPropertyNames() {
    Hashtable<String, String> h = new Hashtable<>();
    enumerateStringProperties(h);
    return Collections.unmodifiableSet(h.keySet());
  }

  private synchronized void enumerate(Hashtable<String, Object> h) {
    if (defaults != null) {
      defaults.enumerate(h);
    }
    for (Enumeration<?> e = keys(); e.hasMoreElements();) {
      String key = (String) e.nextElement();
      h.put(key, get(key));
    }
  }

  private synchronized void enumerateStringProperties(Hashtable<String, String> h) {
    if (defaults != null) {
      defaults.enumerateStringProperties(h);
    }
    for (Enumeration<?> e = keys(); e.hasMoreElements();) {
      Object k = e.nextElement();
      Object v = get(k);
      if (k instanceof String && v instanceof String) {
        h.put((String) k, (String) v);
      }
    }
  }

  public void list(PrintStream out) {
    out.println("-- listing properties --");
    Hashtable<String, Object> h = new Hashtable<>();
    enumerate(h);
    for (Enumeration<String> e = h.keys(); e.hasMoreElements();) {
      String key = e.nextElement();
      String val = (String) h.get(key);
      if (val.length() > 40) {
        val = val.substring(0, 37) + "...";
      }
      out.println(key + "=" + val);
    }
  }

  public synchronized void load(InputStream inStream) throws IOException {
    load(new InputStreamReader(inStream, "ISO-8859-1"));
  }

  /**
   * Reads the properties text format: natural lines joined at an odd number of trailing
   * backslashes, '#' and '!' comment lines, the key ended by an unescaped '=', ':' or white
   * space, and backslash escapes (u plus four hex digits, t, n, r, f) in keys and values.
   */
  public synchronized void load(Reader reader) throws IOException {
    StringBuilder all = new StringBuilder();
    char[] buf = new char[1024];
    for (int n; (n = reader.read(buf, 0, buf.length)) >= 0;) {
      all.append(buf, 0, n);
    }
    String text = all.toString();
    int pos = 0;
    int length = text.length();
    while (pos < length) {
      // One logical line: skip leading white space, then gather continued natural lines.
      StringBuilder line = new StringBuilder();
      boolean skipWhite = true;
      boolean comment = false;
      boolean first = true;
      boolean hasContent = false;
      while (pos < length) {
        char c = text.charAt(pos++);
        if (skipWhite) {
          if (c == ' ' || c == '\t' || c == '\f') {
            continue;
          }
          if (!first && (c == '\r' || c == '\n')) {
            continue;
          }
          skipWhite = false;
          if (first && (c == '#' || c == '!')) {
            comment = true;
          }
        }
        first = false;
        if (c == '\n' || c == '\r') {
          if (c == '\r' && pos < length && text.charAt(pos) == '\n') {
            pos++;
          }
          int backslashes = 0;
          for (int i = line.length() - 1; i >= 0 && line.charAt(i) == '\\'; i--) {
            backslashes++;
          }
          if (!comment && backslashes % 2 == 1) {
            line.setLength(line.length() - 1);
            skipWhite = true;
            continue;
          }
          break;
        }
        line.append(c);
        hasContent = true;
      }
      if (comment || !hasContent) {
        continue;
      }
      if (line.length() > 0 && !comment) {
        int backslashes = 0;
        for (int i = line.length() - 1; i >= 0 && line.charAt(i) == '\\'; i--) {
          backslashes++;
        }
        if (backslashes % 2 == 1) {
          line.setLength(line.length() - 1);
        }
      }
      addLine(line);
    }
  }

  private void addLine(CharSequence line) {
    int limit = line.length();
    int keyLen = 0;
    int valueStart = limit;
    boolean hasSep = false;
    boolean precedingBackslash = false;
    while (keyLen < limit) {
      char c = line.charAt(keyLen);
      if ((c == '=' || c == ':') && !precedingBackslash) {
        valueStart = keyLen + 1;
        hasSep = true;
        break;
      } else if ((c == ' ' || c == '\t' || c == '\f') && !precedingBackslash) {
        valueStart = keyLen + 1;
        break;
      }
      precedingBackslash = c == '\\' ? !precedingBackslash : false;
      keyLen++;
    }
    while (valueStart < limit) {
      char c = line.charAt(valueStart);
      if (c != ' ' && c != '\t' && c != '\f') {
        if (!hasSep && (c == '=' || c == ':')) {
          hasSep = true;
        } else {
          break;
        }
      }
      valueStart++;
    }
    put(unescape(line, 0, keyLen), unescape(line, valueStart, limit));
  }

  private static String unescape(CharSequence in, int from, int to) {
    StringBuilder out = new StringBuilder(to - from);
    int i = from;
    while (i < to) {
      char c = in.charAt(i++);
      if (c != '\\' || i >= to) {
        if (c != '\\') {
          out.append(c);
        }
        continue;
      }
      c = in.charAt(i++);
      if (c == 'u') {
        int value = 0;
        for (int k = 0; k < 4; k++) {
          if (i >= to) {
            throw new IllegalArgumentException("Malformed \\uxxxx encoding.");
          }
          int d = Character.digit(in.charAt(i++), 16);
          if (d < 0) {
            throw new IllegalArgumentException("Malformed \\uxxxx encoding.");
          }
          value = (value << 4) + d;
        }
        out.append((char) value);
      } else {
        out.append(c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c == 'f' ? '\f' : c);
      }
    }
    return out.toString();
  }
}
