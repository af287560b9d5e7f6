package sun.reflect;

import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;
import java.lang.reflect.UndeclaredThrowableException;

/**
 * The one call that every method of a generated proxy class makes: it hands the call to the
 * handler and lets through what the method may throw (unchecked exceptions and the checked
 * ones it declares); any other checked exception arrives in an UndeclaredThrowableException.
 */
public final class ProxyDispatch {
  private ProxyDispatch() {}

  public static Object invoke(InvocationHandler h, Object proxy, Method method, Object[] args,
      Class<?>[] declared) {
    try {
      return h.invoke(proxy, method, args);
    } catch (RuntimeException | Error e) {
      throw e;
    } catch (Throwable t) {
      for (Class<?> c : declared) {
        if (c.isInstance(t)) {
          sun.misc.Unsafe.getUnsafe().throwException(t);
        }
      }
      throw new UndeclaredThrowableException(t);
    }
  }
}
