package p;

import java.security.PrivilegedAction;

// A privileged action whose run calls a native that walks the stack.
public class JniPrivileged implements PrivilegedAction<Object> {
    static native int inspect();

    public Object run() {
        inspect();
        return this;
    }

    static int go() {
        JniPrivileged action = new JniPrivileged();
        return JniController.doPrivileged(action) == action ? 1 : 0;
    }
}
