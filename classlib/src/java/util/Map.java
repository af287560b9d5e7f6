package java.util;

import java.util.function.BiConsumer;
import java.util.function.BiFunction;
import java.util.function.Function;

/** Maps keys to values, at most one value per key. */
public interface Map<K, V> {
  int size();

  boolean isEmpty();

  boolean containsKey(Object key);

  boolean containsValue(Object value);

  V get(Object key);

  V put(K key, V value);

  V remove(Object key);

  void putAll(Map<? extends K, ? extends V> m);

  void clear();

  Set<K> keySet();

  Collection<V> values();

  Set<Map.Entry<K, V>> entrySet();

  /** A key and its value. */
  interface Entry<K, V> {
    K getKey();

    V getValue();

    V setValue(V value);

    @Override
    boolean equals(Object o);

    @Override
    int hashCode();

    static <K extends Comparable<? super K>, V> Comparator<Map.Entry<K, V>> comparingByKey() {
      return new Comparator<Map.Entry<K, V>>() {
        @Override
        public int compare(Map.Entry<K, V> a, Map.Entry<K, V> b) {
          return a.getKey().compareTo(b.getKey());
        }
      };
    }

    static <K, V extends Comparable<? super V>> Comparator<Map.Entry<K, V>> comparingByValue() {
      return new Comparator<Map.Entry<K, V>>() {
        @Override
        public int compare(Map.Entry<K, V> a, Map.Entry<K, V> b) {
          return a.getValue().compareTo(b.getValue());
        }
      };
    }

    static <K, V> Comparator<Map.Entry<K, V>> comparingByKey(final Comparator<? super K> cmp) {
      if (cmp == null) {
        throw new NullPointerException();
      }
      return new Comparator<Map.Entry<K, V>>() {
        @Override
        public int compare(Map.Entry<K, V> a, Map.Entry<K, V> b) {
          return cmp.compare(a.getKey(), b.getKey());
        }
      };
    }

    static <K, V> Comparator<Map.Entry<K, V>> comparingByValue(final Comparator<? super V> cmp) {
      if (cmp == null) {
        throw new NullPointerException();
      }
      return new Comparator<Map.Entry<K, V>>() {
        @Override
        public int compare(Map.Entry<K, V> a, Map.Entry<K, V> b) {
          return cmp.compare(a.getValue(), b.getValue());
        }
      };
    }
  }

  @Override
  boolean equals(Object o);

  @Override
  int hashCode();

  default V getOrDefault(Object key, V defaultValue) {
    V v = get(key);
    return (v != null || containsKey(key)) ? v : defaultValue;
  }

  default void forEach(BiConsumer<? super K, ? super V> action) {
    Objects.requireNonNull(action);
    for (Map.Entry<K, V> entry : entrySet()) {
      action.accept(entry.getKey(), entry.getValue());
    }
  }

  default void replaceAll(BiFunction<? super K, ? super V, ? extends V> function) {
    Objects.requireNonNull(function);
    for (Map.Entry<K, V> entry : entrySet()) {
      entry.setValue(function.apply(entry.getKey(), entry.getValue()));
    }
  }

  default V putIfAbsent(K key, V value) {
    V v = get(key);
    if (v == null) {
      v = put(key, value);
    }
    return v;
  }

  default boolean remove(Object key, Object value) {
    Object curValue = get(key);
    if (!Objects.equals(curValue, value) || (curValue == null && !containsKey(key))) {
      return false;
    }
    remove(key);
    return true;
  }

  default boolean replace(K key, V oldValue, V newValue) {
    Object curValue = get(key);
    if (!Objects.equals(curValue, oldValue) || (curValue == null && !containsKey(key))) {
      return false;
    }
    put(key, newValue);
    return true;
  }

  default V replace(K key, V value) {
    V curValue = get(key);
    if (curValue != null || containsKey(key)) {
      curValue = put(key, value);
    }
    return curValue;
  }

  default V computeIfAbsent(K key, Function<? super K, ? extends V> mappingFunction) {
    Objects.requireNonNull(mappingFunction);
    V v = get(key);
    if (v == null) {
      V newValue = mappingFunction.apply(key);
      if (newValue != null) {
        put(key, newValue);
        return newValue;
      }
    }
    return v;
  }

  default V computeIfPresent(K key,
      BiFunction<? super K, ? super V, ? extends V> remappingFunction) {
    Objects.requireNonNull(remappingFunction);
    V oldValue = get(key);
    if (oldValue != null) {
      V newValue = remappingFunction.apply(key, oldValue);
      if (newValue != null) {
        put(key, newValue);
        return newValue;
      }
      remove(key);
    }
    return null;
  }

  default V compute(K key, BiFunction<? super K, ? super V, ? extends V> remappingFunction) {
    Objects.requireNonNull(remappingFunction);
    V oldValue = get(key);
    V newValue = remappingFunction.apply(key, oldValue);
    if (newValue == null) {
      if (oldValue != null || containsKey(key)) {
        remove(key);
      }
      return null;
    }
    put(key, newValue);
    return newValue;
  }

  default V merge(K key, V value,
      BiFunction<? super V, ? super V, ? extends V> remappingFunction) {
    Objects.requireNonNull(remappingFunction);
    Objects.requireNonNull(value);
    V oldValue = get(key);
    V newValue = (oldValue == null) ? value : remappingFunction.apply(oldValue, value);
    if (newValue == null) {
      remove(key);
    } else {
      put(key, newValue);
    }
    return newValue;
  }
}
