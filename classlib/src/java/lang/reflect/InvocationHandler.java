package java.lang.reflect;

/** Receives the calls of a proxy instance's interface methods. */
public interface InvocationHandler {
  Object invoke(Object proxy, Method method, Object[] args) throws Throwable;
}
