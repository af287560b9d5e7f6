package java.util.jar;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.util.Collection;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.Set;

/**
 * The attributes of one manifest section: names ({@link Name}, compared without regard to
 * case) to string values, in the order they were put.
 */
public class Attributes implements Map<Object, Object>, Cloneable {
  protected Map<Object, Object> map;

  public Attributes() {
    this(11);
  }

  public Attributes(int size) {
    map = new LinkedHashMap<>(size);
  }

  public Attributes(Attributes attr) {
    map = new LinkedHashMap<>(attr);
  }

  @Override
  public Object get(Object name) {
    return map.get(name);
  }

  public String getValue(String name) {
    return (String) get(new Name(name));
  }

  public String getValue(Name name) {
    return (String) get(name);
  }

  /** ClassCastException unless the name is a {@link Name} and the value a String. */
  @Override
  public Object put(Object name, Object value) {
    return map.put((Name) name, (String) value);
  }

  public String putValue(String name, String value) {
    return (String) put(new Name(name), value);
  }

  @Override
  public Object remove(Object name) {
    return map.remove(name);
  }

  @Override
  public boolean containsValue(Object value) {
    return map.containsValue(value);
  }

  @Override
  public boolean containsKey(Object name) {
    return map.containsKey(name);
  }

  /** ClassCastException unless attr is an Attributes. */
  @Override
  public void putAll(Map<?, ?> attr) {
    if (!(attr instanceof Attributes)) {
      throw new ClassCastException();
    }
    for (Map.Entry<?, ?> e : attr.entrySet()) {
      put(e.getKey(), e.getValue());
    }
  }

  @Override
  public void clear() {
    map.clear();
  }

  @Override
  public int size() {
    return map.size();
  }

  @Override
  public boolean isEmpty() {
    return map.isEmpty();
  }

  @Override
  public Set<Object> keySet() {
    return map.keySet();
  }

  @Override
  public Collection<Object> values() {
    return map.values();
  }

  @Override
  public Set<Map.Entry<Object, Object>> entrySet() {
    return map.entrySet();
  }

  @Override
  public boolean equals(Object o) {
    return map.equals(o);
  }

  @Override
  public int hashCode() {
    return map.hashCode();
  }

  @Override
  public Object clone() {
    return new Attributes(this);
  }

  /** Writes "name: value" lines of at most 72 bytes, then the empty line ending the section. */
  void writeSection(OutputStream out, Name skipped) throws IOException {
    for (Map.Entry<Object, Object> e : map.entrySet()) {
      if (skipped != null && skipped.equals(e.getKey())) {
        continue;
      }
      Manifest.writeHeader(out, e.getKey().toString(), (String) e.getValue());
    }
    Manifest.writeLineEnd(out);
  }

  /**
   * The main section: the version (Manifest-Version, else Signature-Version) first, then the
   * other attributes; without a version, none is written.
   */
  void writeMain(OutputStream out) throws IOException {
    Name version = Name.MANIFEST_VERSION;
    String value = getValue(version);
    if (value == null) {
      version = Name.SIGNATURE_VERSION;
      value = getValue(version);
    }
    if (value == null) {
      Manifest.writeLineEnd(out);
      return;
    }
    Manifest.writeHeader(out, version.toString(), value);
    writeSection(out, version);
  }

  /** Reads "name: value" headers with their continuation lines up to the section's end. */
  void readSection(Manifest.LineReader in) throws IOException {
    ByteArrayOutputStream value = new ByteArrayOutputStream();
    String name = null;
    int headerLine = 0;
    byte[] line;
    while ((line = in.readLine()) != null && line.length > 0) {
      if (line[0] == ' ') {
        if (name == null) {
          throw new IOException("invalid header field" + Manifest.at(in.lineNumber()));
        }
        value.write(line, 1, line.length - 1);
        continue;
      }
      if (name != null) {
        putValue(name, Manifest.utf8(value.toByteArray()));
      }
      headerLine = in.lineNumber();
      int colon = 0;
      while (colon < line.length && line[colon] != ':') {
        colon++;
      }
      if (colon + 1 >= line.length || line[colon + 1] != ' ') {
        throw new IOException("invalid header field" + Manifest.at(headerLine));
      }
      name = Manifest.utf8(java.util.Arrays.copyOfRange(line, 0, colon));
      if (!Name.isValid(name)) {
        throw new IOException("invalid header field name: " + name + Manifest.at(headerLine));
      }
      value.reset();
      value.write(line, colon + 2, line.length - colon - 2);
    }
    if (name != null) {
      putValue(name, Manifest.utf8(value.toByteArray()));
    }
  }

  /** An attribute name: 1 to 70 letters, digits, '_' or '-', compared without regard to case. */
  public static class Name {
    private final String name;
    private final int hashCode;

    public Name(String name) {
      if (name == null) {
        throw new NullPointerException("name");
      }
      if (!isValid(name)) {
        throw new IllegalArgumentException(name);
      }
      this.name = name;
      int h = 0;
      for (int i = 0; i < name.length(); i++) {
        char c = name.charAt(i);
        h = 31 * h + (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
      }
      hashCode = h;
    }

    static boolean isValid(String name) {
      int n = name.length();
      if (n < 1 || n > 70) {
        return false;
      }
      for (int i = 0; i < n; i++) {
        char c = name.charAt(i);
        boolean ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-';
        if (!ok) {
          return false;
        }
      }
      return true;
    }

    @Override
    public boolean equals(Object o) {
      return o instanceof Name && name.equalsIgnoreCase(((Name) o).name);
    }

    /** The string hash of the name in lower case. */
    @Override
    public int hashCode() {
      return hashCode;
    }

    @Override
    public String toString() {
      return name;
    }

    public static final Name MANIFEST_VERSION = new Name("Manifest-Version");
    public static final Name SIGNATURE_VERSION = new Name("Signature-Version");
    public static final Name CONTENT_TYPE = new Name("Content-Type");
    public static final Name CLASS_PATH = new Name("Class-Path");
    public static final Name MAIN_CLASS = new Name("Main-Class");
    public static final Name SEALED = new Name("Sealed");
    public static final Name EXTENSION_LIST = new Name("Extension-List");
    public static final Name EXTENSION_NAME = new Name("Extension-Name");
    @Deprecated
    public static final Name EXTENSION_INSTALLATION = new Name("Extension-Installation");
    public static final Name IMPLEMENTATION_TITLE = new Name("Implementation-Title");
    public static final Name IMPLEMENTATION_VERSION = new Name("Implementation-Version");
    public static final Name IMPLEMENTATION_VENDOR = new Name("Implementation-Vendor");
    @Deprecated
    public static final Name IMPLEMENTATION_VENDOR_ID = new Name("Implementation-Vendor-Id");
    @Deprecated
    public static final Name IMPLEMENTATION_URL = new Name("Implementation-URL");
    public static final Name SPECIFICATION_TITLE = new Name("Specification-Title");
    public static final Name SPECIFICATION_VERSION = new Name("Specification-Version");
    public static final Name SPECIFICATION_VENDOR = new Name("Specification-Vendor");
  }
}
