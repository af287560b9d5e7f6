package p;
public interface K1 { String m(); }
