package p;
public interface J1 { }
