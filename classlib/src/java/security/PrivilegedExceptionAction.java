package java.security;

/** A computation run with privileges enabled that may throw a checked exception. */
public interface PrivilegedExceptionAction<T> {
  T run() throws Exception;
}
