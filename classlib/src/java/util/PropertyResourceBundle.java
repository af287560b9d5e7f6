package java.util;

import java.io.IOException;
import java.io.InputStream;
import java.io.Reader;

/**
 * A resource bundle read from properties text. The byte stream form reads ISO-8859-1 with
 * Unicode escapes, as Java 8 does.
 */
public class PropertyResourceBundle extends ResourceBundle {
  private final Map<String, Object> lookup;

  public PropertyResourceBundle(InputStream stream) throws IOException {
    Properties p = new Properties();
    p.load(stream);
    lookup = copy(p);
  }

  public PropertyResourceBundle(Reader reader) throws IOException {
    Properties p = new Properties();
    p.load(reader);
    lookup = copy(p);
  }

  private static Map<String, Object> copy(Properties p) {
    HashMap<String, Object> map = new HashMap<String, Object>();
    for (Map.Entry<Object, Object> e : p.entrySet()) {
      map.put((String) e.getKey(), e.getValue());
    }
    return map;
  }

  public Object handleGetObject(String key) {
    if (key == null) {
      throw new NullPointerException();
    }
    return lookup.get(key);
  }

  public Enumeration<String> getKeys() {
    return ResourceBundle.keysWithParent(lookup.keySet(), parent);
  }

  protected Set<String> handleKeySet() {
    return lookup.keySet();
  }
}
