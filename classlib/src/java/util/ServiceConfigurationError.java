package java.util;

/** Thrown when a service provider cannot be found, read or made. */
public class ServiceConfigurationError extends Error {
  public ServiceConfigurationError(String msg) {
    super(msg);
  }

  public ServiceConfigurationError(String msg, Throwable cause) {
    super(msg, cause);
  }
}
