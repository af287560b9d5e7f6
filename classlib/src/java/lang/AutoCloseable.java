package java.lang;

/** A resource that the try-with-resources statement closes. */
public interface AutoCloseable {
  void close() throws Exception;
}
