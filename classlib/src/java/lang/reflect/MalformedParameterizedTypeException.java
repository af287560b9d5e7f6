package java.lang.reflect;

/** Thrown when a generic signature names a parameterized type that cannot be made. */
public class MalformedParameterizedTypeException extends RuntimeException {
  private static final long serialVersionUID = -5696557788586220964L;
}
