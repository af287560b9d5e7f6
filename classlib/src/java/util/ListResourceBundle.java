package java.util;

/** A resource bundle whose contents are an array of key and value pairs. */
public abstract class ListResourceBundle extends ResourceBundle {
  private volatile Map<String, Object> lookup;

  public ListResourceBundle() {}

  protected abstract Object[][] getContents();

  private Map<String, Object> lookup() {
    Map<String, Object> map = lookup;
    if (map == null) {
      synchronized (this) {
        map = lookup;
        if (map == null) {
          HashMap<String, Object> fresh = new HashMap<String, Object>();
          for (Object[] pair : getContents()) {
            String key = (String) pair[0];
            Object value = pair[1];
            if (key == null || value == null) {
              throw new NullPointerException();
            }
            fresh.put(key, value);
          }
          lookup = map = fresh;
        }
      }
    }
    return map;
  }

  public final Object handleGetObject(String key) {
    if (key == null) {
      throw new NullPointerException();
    }
    return lookup().get(key);
  }

  public Enumeration<String> getKeys() {
    return ResourceBundle.keysWithParent(lookup().keySet(), parent);
  }

  protected Set<String> handleKeySet() {
    return lookup().keySet();
  }
}
