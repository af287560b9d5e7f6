package java.util.concurrent;

import java.util.Map;
import java.util.Objects;
import java.util.function.BiConsumer;
import java.util.function.BiFunction;
import java.util.function.Function;

/**
 * A map whose conditional updates are atomic. The default methods here are built on those
 * conditional updates and retry until one succeeds, so they stay atomic per key on any
 * implementation of the four abstract methods (a null value means absent).
 */
public interface ConcurrentMap<K, V> extends Map<K, V> {
  @Override
  default V getOrDefault(Object key, V defaultValue) {
    V v = get(key);
    return v != null ? v : defaultValue;
  }

  @Override
  default void forEach(BiConsumer<? super K, ? super V> action) {
    Objects.requireNonNull(action);
    for (Map.Entry<K, V> e : entrySet()) {
      K k;
      V v;
      try {
        k = e.getKey();
        v = e.getValue();
      } catch (IllegalStateException gone) {
        continue; // the entry left the map while we walked
      }
      action.accept(k, v);
    }
  }

  @Override
  V putIfAbsent(K key, V value);

  @Override
  boolean remove(Object key, Object value);

  @Override
  boolean replace(K key, V oldValue, V newValue);

  @Override
  V replace(K key, V value);

  @Override
  default void replaceAll(BiFunction<? super K, ? super V, ? extends V> function) {
    Objects.requireNonNull(function);
    for (Map.Entry<K, V> e : entrySet()) {
      K k = e.getKey();
      V v = e.getValue();
      while (v != null && !replace(k, v, function.apply(k, v))) {
        v = get(k);
      }
    }
  }

  @Override
  default V computeIfAbsent(K key, Function<? super K, ? extends V> mappingFunction) {
    Objects.requireNonNull(mappingFunction);
    V v = get(key);
    if (v != null) {
      return v;
    }
    V created = mappingFunction.apply(key);
    if (created == null) {
      return null;
    }
    V old = putIfAbsent(key, created);
    return old == null ? created : old;
  }

  @Override
  default V computeIfPresent(K key,
                             BiFunction<? super K, ? super V, ? extends V> remappingFunction) {
    Objects.requireNonNull(remappingFunction);
    V old;
    while ((old = get(key)) != null) {
      V next = remappingFunction.apply(key, old);
      if (next != null ? replace(key, old, next) : remove(key, old)) {
        return next;
      }
    }
    return null;
  }

  @Override
  default V compute(K key, BiFunction<? super K, ? super V, ? extends V> remappingFunction) {
    Objects.requireNonNull(remappingFunction);
    for (;;) {
      V old = get(key);
      V next = remappingFunction.apply(key, old);
      if (old != null) {
        if (next != null ? replace(key, old, next) : remove(key, old)) {
          return next;
        }
      } else if (next == null) {
        if (!containsKey(key)) {
          return null;
        }
      } else if (putIfAbsent(key, next) == null) {
        return next;
      }
    }
  }

  @Override
  default V merge(K key, V value, BiFunction<? super V, ? super V, ? extends V> remappingFunction) {
    Objects.requireNonNull(remappingFunction);
    Objects.requireNonNull(value);
    for (;;) {
      V old = get(key);
      if (old == null) {
        if (putIfAbsent(key, value) == null) {
          return value;
        }
        continue;
      }
      V next = remappingFunction.apply(old, value);
      if (next != null ? replace(key, old, next) : remove(key, old)) {
        return next;
      }
    }
  }
}
