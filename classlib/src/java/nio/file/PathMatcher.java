package java.nio.file;

/** A test of paths against a pattern. */
public interface PathMatcher {
  boolean matches(Path path);
}
