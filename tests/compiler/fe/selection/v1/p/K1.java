package p;
public interface K1 { }
