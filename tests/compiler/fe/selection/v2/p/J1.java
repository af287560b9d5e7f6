package p;
public interface J1 { default String m() { return "p/J1.m"; } }
