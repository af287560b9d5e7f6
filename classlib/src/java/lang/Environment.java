package java.lang;

import java.util.AbstractMap;
import java.util.Collection;
import java.util.Collections;
import java.util.HashMap;
import java.util.Map;
import java.util.Set;

/**
 * System.getenv()'s map: the environment's names and values, unchangeable. As on java, a query
 * with null is a NullPointerException and one with a key or value that is not a String a
 * ClassCastException.
 */
final class Environment extends AbstractMap<String, String> {
  private final Map<String, String> map;

  Environment(HashMap<String, String> map) {
    this.map = Collections.unmodifiableMap(map);
  }

  private static String checked(Object o) {
    if (o == null) {
      throw new NullPointerException();
    }
    return (String) o;
  }

  @Override
  public String get(Object key) {
    return map.get(checked(key));
  }

  @Override
  public boolean containsKey(Object key) {
    return map.containsKey(checked(key));
  }

  @Override
  public boolean containsValue(Object value) {
    return map.containsValue(checked(value));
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
  public Set<String> keySet() {
    return map.keySet();
  }

  @Override
  public Collection<String> values() {
    return map.values();
  }

  @Override
  public Set<Map.Entry<String, String>> entrySet() {
    return map.entrySet();
  }

  @Override
  public String put(String key, String value) {
    throw new UnsupportedOperationException();
  }

  @Override
  public String remove(Object key) {
    throw new UnsupportedOperationException();
  }

  @Override
  public void clear() {
    throw new UnsupportedOperationException();
  }
}
