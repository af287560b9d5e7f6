package p;
public interface PI { String m(); }
