package java.lang;

import java.util.AbstractMap;
import java.util.AbstractSet;
import java.util.HashMap;
import java.util.Iterator;
import java.util.Map;
import java.util.Set;

/**
 * A ProcessBuilder's environment: a copy of the system's that refuses null, a name holding '='
 * or NUL and a value holding NUL, with java's texts.
 */
final class ProcessEnvironment extends AbstractMap<String, String> {
  private final HashMap<String, String> map;

  ProcessEnvironment(Map<String, String> initial) {
    map = new HashMap<String, String>(initial);
  }

  private static String checkName(String name) {
    if (name.indexOf('=') != -1 || name.indexOf('\u0000') != -1) {
      throw new IllegalArgumentException("Invalid environment variable name: \"" + name + "\"");
    }
    return name;
  }

  private static String checkValue(String value) {
    if (value.indexOf('\u0000') != -1) {
      throw new IllegalArgumentException(
          "Invalid environment variable value: \"" + value + "\"");
    }
    return value;
  }

  @Override
  public String put(String key, String value) {
    return map.put(checkName(key), checkValue(value));
  }

  @Override
  public String get(Object key) {
    return map.get((String) key);
  }

  @Override
  public boolean containsKey(Object key) {
    return map.containsKey((String) key);
  }

  @Override
  public boolean containsValue(Object value) {
    return map.containsValue((String) value);
  }

  @Override
  public String remove(Object key) {
    return map.remove((String) key);
  }

  @Override
  public int size() {
    return map.size();
  }

  @Override
  public void clear() {
    map.clear();
  }

  @Override
  public Set<Map.Entry<String, String>> entrySet() {
    return new AbstractSet<Map.Entry<String, String>>() {
      public int size() {
        return map.size();
      }

      public Iterator<Map.Entry<String, String>> iterator() {
        final Iterator<Map.Entry<String, String>> it = map.entrySet().iterator();
        return new Iterator<Map.Entry<String, String>>() {
          public boolean hasNext() {
            return it.hasNext();
          }

          public Map.Entry<String, String> next() {
            final Map.Entry<String, String> e = it.next();
            return new Map.Entry<String, String>() {
              public String getKey() {
                return e.getKey();
              }

              public String getValue() {
                return e.getValue();
              }

              public String setValue(String value) {
                return e.setValue(checkValue(value));
              }

              public boolean equals(Object o) {
                return e.equals(o);
              }

              public int hashCode() {
                return e.hashCode();
              }

              public String toString() {
                return e.toString();
              }
            };
          }

          public void remove() {
            it.remove();
          }
        };
      }
    };
  }

  /** The "name=value" entries, each ended by a NUL byte, in the platform encoding. */
  byte[] toEnvironmentBlock() {
    StringBuilder sb = new StringBuilder();
    for (Map.Entry<String, String> e : map.entrySet()) {
      sb.append(e.getKey()).append('=').append(e.getValue()).append('\u0000');
    }
    return sb.toString().getBytes();
  }
}
