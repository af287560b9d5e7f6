package java.nio.charset;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashSet;
import java.util.Locale;
import java.util.Set;
import java.util.SortedMap;
import java.util.TreeMap;
import sun.nio.cs.StandardCharsets;

/**
 * A named mapping between chars and bytes, with its aliases. The charsets of this runtime are
 * those of sun.nio.cs.StandardCharsets; names and aliases are matched without regard to case.
 */
public abstract class Charset implements Comparable<Charset> {
  private static volatile Charset defaultCharset;

  private final String name;
  private final String[] aliases;
  private Set<String> aliasSet;

  protected Charset(String canonicalName, String[] aliases) {
    String[] as = aliases == null ? new String[0] : aliases;
    if (canonicalName == null) {
      throw new IllegalArgumentException("Null charset name");
    }
    checkName(canonicalName);
    for (String a : as) {
      checkName(a);
    }
    this.name = canonicalName;
    this.aliases = as;
  }

  /** IllegalCharsetNameException unless s is a legal name: a letter or digit, then more. */
  private static void checkName(String s) {
    int n = s.length();
    if (n == 0) {
      throw new IllegalCharsetNameException(s);
    }
    for (int i = 0; i < n; i++) {
      char c = s.charAt(i);
      boolean ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
          || (i > 0 && (c == '-' || c == '+' || c == ':' || c == '_' || c == '.'));
      if (!ok) {
        throw new IllegalCharsetNameException(s);
      }
    }
  }

  private static Charset lookup(String charsetName) {
    if (charsetName == null) {
      throw new IllegalArgumentException("Null charset name");
    }
    Charset cs = StandardCharsets.lookup(charsetName);
    if (cs == null) {
      checkName(charsetName);
    }
    return cs;
  }

  public static boolean isSupported(String charsetName) {
    return lookup(charsetName) != null;
  }

  public static Charset forName(String charsetName) {
    Charset cs = lookup(charsetName);
    if (cs == null) {
      throw new UnsupportedCharsetException(charsetName);
    }
    return cs;
  }

  public static SortedMap<String, Charset> availableCharsets() {
    TreeMap<String, Charset> m = new TreeMap<String, Charset>(String.CASE_INSENSITIVE_ORDER);
    for (Charset cs : StandardCharsets.all()) {
      m.put(cs.name(), cs);
    }
    return Collections.unmodifiableSortedMap(m);
  }

  /** The charset file.encoding names when it is supported, else UTF-8. */
  public static Charset defaultCharset() {
    Charset cs = defaultCharset;
    if (cs == null) {
      // Before the system properties are up, UTF-8 serves without being remembered.
      String name = System.getProperty("file.encoding");
      if (name == null) {
        return StandardCharsets.UTF_8;
      }
      try {
        cs = lookup(name);
      } catch (IllegalArgumentException e) {
        cs = null;
      }
      if (cs == null) {
        cs = StandardCharsets.UTF_8;
      }
      defaultCharset = cs;
    }
    return cs;
  }

  public final String name() {
    return name;
  }

  public final Set<String> aliases() {
    Set<String> s = aliasSet;
    if (s == null) {
      s = Collections.unmodifiableSet(new HashSet<String>(Arrays.asList(aliases)));
      aliasSet = s;
    }
    return s;
  }

  public String displayName() {
    return name;
  }

  public final boolean isRegistered() {
    return !name.startsWith("X-") && !name.startsWith("x-");
  }

  public String displayName(Locale locale) {
    return name;
  }

  public abstract boolean contains(Charset cs);

  public abstract CharsetDecoder newDecoder();

  public abstract CharsetEncoder newEncoder();

  public boolean canEncode() {
    return true;
  }

  public final CharBuffer decode(ByteBuffer bb) {
    try {
      return newDecoder().onMalformedInput(CodingErrorAction.REPLACE)
          .onUnmappableCharacter(CodingErrorAction.REPLACE).decode(bb);
    } catch (CharacterCodingException x) {
      throw new Error(x);
    }
  }

  public final ByteBuffer encode(CharBuffer cb) {
    try {
      return newEncoder().onMalformedInput(CodingErrorAction.REPLACE)
          .onUnmappableCharacter(CodingErrorAction.REPLACE).encode(cb);
    } catch (CharacterCodingException x) {
      throw new Error(x);
    }
  }

  public final ByteBuffer encode(String str) {
    return encode(CharBuffer.wrap(str));
  }

  @Override
  public final int compareTo(Charset that) {
    return name().compareToIgnoreCase(that.name());
  }

  @Override
  public final int hashCode() {
    return name().hashCode();
  }

  @Override
  public final boolean equals(Object ob) {
    if (this == ob) {
      return true;
    }
    return ob instanceof Charset && name.equals(((Charset) ob).name());
  }

  @Override
  public final String toString() {
    return name();
  }
}
