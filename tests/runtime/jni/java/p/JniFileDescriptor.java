package p;

// The two fields of java.io.FileDescriptor that JVMI_SetOSFile knows.
public final class JniFileDescriptor {
    private int fd = 7;
    private long virtualFile;
}
