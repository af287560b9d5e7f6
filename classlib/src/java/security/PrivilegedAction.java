package java.security;

/** A computation run with privileges enabled. */
public interface PrivilegedAction<T> {
  T run();
}
