package p;

import java.security.PrivilegedAction;

// Declares doPrivileged as the class library's AccessController does; the
// test binds the kernel's doPrivileged native to it.
public final class JniController {
    static native <T> T doPrivileged(PrivilegedAction<T> action);
}
